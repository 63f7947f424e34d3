#pragma once

#include <QByteArray>

#include <functional>

// Interleaved PCM as a microphone delivers it.
struct AudioFormat {
    enum class Sample {
        int16,
        float32
    };
    int sampleRate = 0;
    int channels = 0;
    Sample sample = Sample::int16;

    int bytesPerFrame() const { return channels * (sample == Sample::int16 ? 2 : 4); }
    friend bool operator==(const AudioFormat&, const AudioFormat&) = default;
};

// A microphone. start() hands every captured buffer to `sink` on a worker
// thread of the input's own (never the GUI thread), in capture order, until
// stop() returns; after that the sink is never called again.
class AudioInput {
public:
    using Sink = std::function<void(const QByteArray& interleaved)>;

    virtual ~AudioInput() = default;
    // Whether there is a microphone to record from. The desktop has no record
    // permission: this is what "granted" means here.
    virtual bool hasDevice() const = 0;
    // The format of what the sink receives; throws VoiceError when nothing can
    // be captured. One capture at a time.
    virtual AudioFormat start(Sink sink) = 0;
    virtual void stop() = 0;
};
