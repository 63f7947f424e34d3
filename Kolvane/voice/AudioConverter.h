#pragma once

#include "voice/AudioInput.h"

#include <QByteArray>

#include <cstdint>
#include <vector>

// Mixes interleaved PCM down to mono and resamples it (linear interpolation)
// to 16-bit signed samples at another rate. The position in the stream and
// the last input sample carry over from one buffer to the next, so that a
// stream converted in pieces gives exactly what it gives in one go.
class AudioConverter {
public:
    AudioConverter(AudioFormat input, int outputRate);

    // The output samples this buffer completes (possibly none).
    std::vector<int16_t> convert(const QByteArray& interleaved);

    const AudioFormat& input() const { return m_input; }
    int outputRate() const { return m_outputRate; }

private:
    AudioFormat m_input;
    int m_outputRate;
    std::vector<float> m_mono; // scratch
    float m_previous = 0;      // the last input sample of the buffer before
    int64_t m_inputBase = 0;   // index of the first sample of the next buffer
    int64_t m_wholeStep;       // input samples per output sample, whole part
    int64_t m_fractionStep;    // and remainder (in 1/outputRate)
    float m_inverseOutRate;
    int64_t m_index = 0;     // input position of the next output sample
    int64_t m_remainder = 0; // its fraction, in 1/outputRate
};

// Average power of 16-bit samples in dB (0 for full scale, -160 for silence).
float averagePowerDb(const int16_t* samples, size_t count);
