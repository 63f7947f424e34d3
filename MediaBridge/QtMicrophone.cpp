/*
 * Records from the default microphone on a private thread and passes whole audio frames to the
 * caller's sink. The public methods run on the caller's thread and post their work to the Worker,
 * waiting until it is done, so the source, the device and the sink are touched on the capture
 * thread alone. start() closes what ran before, sets the sink and opens the device.
 */
#include "QtMicrophone.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSource>
#include <QIODevice>
#include <QMediaDevices>

#include <memory>

// Owns the audio source on the capture thread.
class QtMicrophone::Worker : public QObject {
public:
    std::unique_ptr<QAudioSource> source;
    QIODevice* device = nullptr;
    Sink sink;

    // On the capture thread.
    QString open(Format& out) {
        const QAudioDevice input = QMediaDevices::defaultAudioInput();
        if (input.isNull())
            return QStringLiteral("no microphone");
        QAudioFormat format = input.preferredFormat();
        if (format.sampleFormat() != QAudioFormat::Int16 &&
            format.sampleFormat() != QAudioFormat::Float) {
            // Only these two sample types are passed on. An input that prefers another, such as
            // UInt8, is asked for Float first and falls back to Int16.
            format.setSampleFormat(QAudioFormat::Float);
            if (!input.isFormatSupported(format))
                format.setSampleFormat(QAudioFormat::Int16);
        }
        // A positive channel count also keeps the frame size above zero, which the remainder below
        // divides by.
        if (format.sampleRate() <= 0 || format.channelCount() <= 0)
            return QStringLiteral("input format unavailable");
        source = std::make_unique<QAudioSource>(input, format);
        device = source->start();
        if (!device || source->error() != QAudio::NoError) {
            source.reset();
            device = nullptr;
            return QStringLiteral("the microphone did not start");
        }
        // Written only on success, so a failed start leaves the caller's format as it was.
        out = {format.sampleRate(), format.channelCount(),
               format.sampleFormat() == QAudioFormat::Float};
        const int frame = format.bytesPerFrame();
        QObject::connect(device, &QIODevice::readyRead, this, [this, frame] {
            QByteArray data = device->readAll();
            // Whole frames only; a torn frame waits for the next read.
            m_rest.append(data);
            // With stereo Float a frame is 8 bytes: of 30 bytes, 24 go to the sink and 6 stay in
            // m_rest.
            const qsizetype whole = m_rest.size() - m_rest.size() % frame;
            if (whole > 0 && sink) {
                sink(m_rest.left(whole));
                m_rest.remove(0, whole);
            }
        });
        return {};
    }

    void close() {
        // May be called with nothing open. The device belongs to the source, so its pointer is
        // dropped along with it.
        if (source)
            source->stop();
        source.reset();
        device = nullptr;
        sink = nullptr;
        m_rest.clear();
    }

private:
    QByteArray m_rest;
};

QtMicrophone::QtMicrophone() {
    m_worker = new Worker();
    m_worker->moveToThread(&m_thread);
    // The worker lives on this thread and has no parent, so the thread's end is what deletes it.
    QObject::connect(&m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    m_thread.setObjectName(QStringLiteral("audio capture"));
    m_thread.start();
}

QtMicrophone::~QtMicrophone() {
    // The source is stopped on its own thread while that still runs events; the wait is needed
    // because a QThread must not be destroyed while running.
    stop();
    m_thread.quit();
    m_thread.wait();
}

bool QtMicrophone::hasDevice() const {
    return !QMediaDevices::audioInputs().isEmpty();
}

QString QtMicrophone::start(Sink sink, Format& format) {
    QString failure;
    // Blocking keeps the references captured below valid. It also means that start() and stop()
    // must not be called from the sink: the capture thread would wait for itself.
    QMetaObject::invokeMethod(
        m_worker,
        [&] {
            m_worker->close();
            m_worker->sink = std::move(sink);
            failure = m_worker->open(format);
        },
        Qt::BlockingQueuedConnection);
    return failure;
}

void QtMicrophone::stop() {
    // Without a running thread nothing would take the call, and the blocking wait would not end.
    if (!m_thread.isRunning())
        return;
    QMetaObject::invokeMethod(
        m_worker, [this] { m_worker->close(); }, Qt::BlockingQueuedConnection);
}
