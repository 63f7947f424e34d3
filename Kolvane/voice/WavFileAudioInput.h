#pragma once

#include "voice/AudioInput.h"

#include <QString>

#include <atomic>
#include <thread>

// Plays a WAV file as the microphone, for machines without one and for
// tests: buffers of `bufferMs` in the file's own format, at the pace of real
// time times `speed` (0: as fast as they can be taken). The microphone goes
// quiet at the end of the file.
class WavFileAudioInput final : public AudioInput {
public:
    explicit WavFileAudioInput(QString path, double speed = 1.0, int bufferMs = 100);
    ~WavFileAudioInput() override;

    bool hasDevice() const override;
    AudioFormat start(Sink sink) override;
    void stop() override;

private:
    QString m_path;
    double m_speed;
    int m_bufferMs;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
};
