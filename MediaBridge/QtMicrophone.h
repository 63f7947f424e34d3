#pragma once

#include "platform/MediaBridging.h"

#include <QThread>

// The system's default microphone through QAudioSource, which lives on a
// thread of its own: that thread reads the device and calls the sink.
class QtMicrophone final : public MicrophoneBridge {
public:
    QtMicrophone();
    ~QtMicrophone() override;

    bool hasDevice() const override;
    QString start(Sink sink, Format& format) override;
    void stop() override;

private:
    class Worker;
    QThread m_thread;
    Worker* m_worker = nullptr;
};
