/*
 * Averages interleaved samples to mono and resamples them by linear interpolation to 16-bit
 * output. The position is kept across calls in m_index, m_remainder, m_inputBase and m_previous,
 * so a stream can arrive in chunks without a seam, provided they are passed in order to the same
 * object. A separate function measures the level of 16-bit samples in decibels.
 */
#include "voice/AudioConverter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// The input step per output sample is split into integers to avoid drift: 44100 to 16000 gives a
// whole step of 2 and a remainder of 12100.
AudioConverter::AudioConverter(AudioFormat input, int outputRate)
    : m_input(input)
    , m_outputRate(outputRate)
    , m_wholeStep(outputRate > 0 ? input.sampleRate / outputRate : 0)
    , m_fractionStep(outputRate > 0 ? input.sampleRate % outputRate : 0)
    , m_inverseOutRate(outputRate > 0 ? 1.0f / float(outputRate) : 0.0f) {}

namespace {

inline int16_t toInt16(float value) {
    const float scaled = std::round(value);
    // Clamping comes before the cast because converting an out-of-range float to int16_t is
    // undefined.
    return static_cast<int16_t>(std::clamp(scaled, -32768.0f, 32767.0f));
}

} // namespace

std::vector<int16_t> AudioConverter::convert(const QByteArray& interleaved) {
    const int channels = std::max(1, m_input.channels);
    const int frameBytes = m_input.bytesPerFrame();
    if (frameBytes <= 0 || m_input.sampleRate <= 0 || m_outputRate <= 0)
        return {};
    const int64_t frames = interleaved.size() / frameBytes;
    if (frames == 0)
        return {};

    // Mono, on the 16-bit scale.
    m_mono.resize(size_t(frames));
    if (m_input.sample == AudioFormat::Sample::int16) {
        const auto* in = reinterpret_cast<const int16_t*>(interleaved.constData());
        for (int64_t f = 0; f < frames; ++f) {
            int32_t sum = 0;
            for (int c = 0; c < channels; ++c)
                sum += in[f * channels + c];
            m_mono[size_t(f)] = float(sum) / float(channels);
        }
    } else {
        const auto* in = reinterpret_cast<const float*>(interleaved.constData());
        for (int64_t f = 0; f < frames; ++f) {
            float sum = 0;
            for (int c = 0; c < channels; ++c)
                sum += in[f * channels + c];
            m_mono[size_t(f)] = sum / float(channels) * 32767.0f;
        }
    }

    const int64_t outRate = m_outputRate;
    const int64_t base = m_inputBase;
    const int64_t end = base + frames; // one past the last available index
    const float* mono = m_mono.data();
    const float previous = m_previous;
    const auto sampleAt = [&](int64_t index) {
        // The loop stops with m_index no lower than end - 1, so the next call can reach back only
        // one sample before its base, and m_previous holds it.
        return index < base ? previous : mono[index - base];
    };

    // Output sample k sits at input position k * inRate / outRate, kept exact
    // as a whole index and a remainder that advance by fixed steps.
    std::vector<int16_t> out(size_t(frames * outRate / m_input.sampleRate + 2));
    size_t produced = 0;
    for (;;) {
        if (m_remainder == 0) {
            if (m_index >= end)
                break;
            out[produced++] = toInt16(sampleAt(m_index));
        } else {
            // The right-hand neighbour may come only with the next chunk, so the loop stops here
            // and keeps its position.
            if (m_index + 1 >= end)
                break;
            const float a = sampleAt(m_index);
            const float b = sampleAt(m_index + 1);
            out[produced++] = toInt16(a + (b - a) * float(m_remainder) * m_inverseOutRate);
        }
        if (produced == out.size())
            out.resize(out.size() * 2);
        m_index += m_wholeStep;
        m_remainder += m_fractionStep;
        // One carry is enough, as m_fractionStep is below outRate. Going from 44100 to 16000, the
        // second step from zero reaches 24200, which becomes 8200 with m_index at 5.
        if (m_remainder >= outRate) {
            m_remainder -= outRate;
            ++m_index;
        }
    }
    out.resize(produced);
    m_previous = m_mono[size_t(frames - 1)];
    m_inputBase = end;
    return out;
}

float averagePowerDb(const int16_t* samples, size_t count) {
    if (count == 0)
        return -160.0f;
    double sum = 0;
    for (size_t i = 0; i < count; ++i) {
        const double x = samples[i] / 32768.0;
        sum += x * x;
    }
    const double mean = sum / double(count);
    // A mean of 1e-16 is -160 dB, so this agrees with the floor and keeps zero out of log10.
    // Samples all at 16384 give a mean of 0.25, about -6 dB.
    if (mean <= 1e-16)
        return -160.0f;
    return float(std::max(-160.0, 10.0 * std::log10(mean)));
}
