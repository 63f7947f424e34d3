#pragma once

#include "platform/MediaBridging.h"

#include <QMediaCaptureSession>
#include <QObject>

class QCamera;
class QImageCapture;

// The system's default camera through Qt Multimedia, shown in a video widget
// and taking one still at a time. Without a camera it is unavailable and
// does nothing.
class QtCamera final : public QObject, public CameraBridge {
public:
    explicit QtCamera(Events events);
    ~QtCamera() override;

    bool available() const override { return m_camera != nullptr; }
    QWidget* preview(QWidget* parent) override;
    void start() override;
    void capture() override;

private:
    void fail();

    Events m_events;
    QMediaCaptureSession m_session;
    QCamera* m_camera = nullptr;
    QImageCapture* m_capture = nullptr;
};
