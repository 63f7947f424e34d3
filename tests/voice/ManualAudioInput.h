#pragma once

// A microphone the test plays: start() keeps the sink and push() hands it a
// buffer at once, on the test's thread.

#include "voice/AudioInput.h"
#include "voice/VoiceError.h"

#include <QByteArray>

#include <cstdint>
#include <vector>

class ManualAudioInput final : public AudioInput {
public:
    explicit ManualAudioInput(AudioFormat format = {24000, 1, AudioFormat::Sample::int16})
        : format(format) {}

    bool hasDevice() const override { return device; }
    AudioFormat start(Sink next) override {
        if (failStart)
            throw VoiceError::recorderStartFailed(QStringLiteral("no input"));
        sink = std::move(next);
        ++starts;
        return format;
    }
    void stop() override { sink = nullptr; }

    bool running() const { return bool(sink); }
    void push(const QByteArray& buffer) {
        if (sink)
            sink(buffer);
    }
    // `seconds` of a quiet 16-bit tone in the input's format (mono or more).
    QByteArray tone(double seconds, int16_t amplitude = 1000) const {
        const int frames = int(seconds * format.sampleRate);
        std::vector<int16_t> samples(size_t(frames) * size_t(format.channels));
        for (int f = 0; f < frames; ++f)
            for (int c = 0; c < format.channels; ++c)
                samples[size_t(f * format.channels + c)] =
                    int16_t((f % 50 < 25) ? amplitude : -amplitude);
        return QByteArray(reinterpret_cast<const char*>(samples.data()),
                          qsizetype(samples.size() * 2));
    }

    AudioFormat format;
    bool device = true;
    bool failStart = false;
    int starts = 0;
    Sink sink;
};
