/*
 * Joins the default camera and a still capture in one capture session and turns Qt's signals into
 * the captured and failed callbacks. The camera is looked up once, in the constructor, so one
 * plugged in later leaves this object unavailable. Without a camera start() does nothing, but
 * capture() reports a failure.
 */
#include "QtCamera.h"

#include <QCamera>
#include <QImageCapture>
#include <QMediaDevices>
#include <QVideoWidget>

QtCamera::QtCamera(Events events)
    : m_events(std::move(events)) {
    if (QMediaDevices::videoInputs().isEmpty())
        return;
    m_camera = new QCamera(QMediaDevices::defaultVideoInput(), this);
    m_capture = new QImageCapture(this);
    m_session.setCamera(m_camera);
    m_session.setImageCapture(m_capture);
    connect(m_capture, &QImageCapture::imageCaptured, this, [this](int, const QImage& photo) {
        if (m_events.captured)
            m_events.captured(photo);
    });
    connect(m_capture, &QImageCapture::errorOccurred, this, [this] { fail(); });
    connect(m_camera, &QCamera::errorOccurred, this, [this](QCamera::Error error) {
        if (error != QCamera::NoError)
            fail();
    });
}

QtCamera::~QtCamera() = default;

QWidget* QtCamera::preview(QWidget* parent) {
    auto* video = new QVideoWidget(parent);
    m_session.setVideoOutput(video);
    return video;
}

void QtCamera::start() {
    if (m_camera)
        m_camera->start();
}

void QtCamera::capture() {
    // The capture is ready only while the camera is running and no earlier still is pending;
    // otherwise the caller hears of it at once through failed.
    if (m_capture && m_capture->isReadyForCapture())
        m_capture->capture();
    else
        fail();
}

void QtCamera::fail() {
    if (m_events.failed)
        m_events.failed();
}
