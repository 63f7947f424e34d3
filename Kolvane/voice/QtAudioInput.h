#pragma once

#include "voice/AudioInput.h"

#include <QThread>

#include <memory>

class QAudioSource;

// The system's default microphone through QAudioSource, which lives on a
// thread of its own: that thread reads the device and calls the sink.
class QtAudioInput final : public AudioInput {
public:
    QtAudioInput();
    ~QtAudioInput() override;

    bool hasDevice() const override;
    AudioFormat start(Sink sink) override;
    void stop() override;

private:
    class Worker;
    QThread m_thread;
    Worker* m_worker = nullptr;
};
