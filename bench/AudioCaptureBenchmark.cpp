#include "voice/AudioConverter.h"
#include "voice/WavWriter.h"

#include <QByteArray>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// 60 s of 48 kHz stereo float microphone audio in 10 ms buffers.
constexpr int kInputRate = 48000;
constexpr int kBufferFrames = kInputRate / 100;
constexpr int kBuffers = 60 * 100;

std::vector<QByteArray> microphoneBuffers() {
    std::vector<QByteArray> buffers;
    buffers.reserve(kBuffers);
    std::vector<float> samples(size_t(kBufferFrames) * 2);
    for (int b = 0; b < kBuffers; ++b) {
        for (int f = 0; f < kBufferFrames; ++f) {
            const double t = double(b * kBufferFrames + f) / kInputRate;
            samples[size_t(2 * f)] = float(0.3 * std::sin(2 * M_PI * 220 * t));
            samples[size_t(2 * f + 1)] = float(0.3 * std::sin(2 * M_PI * 330 * t));
        }
        buffers.emplace_back(reinterpret_cast<const char*>(samples.data()),
                             qsizetype(samples.size() * sizeof(float)));
    }
    return buffers;
}

// The realtime capture's work per buffer: mix down and resample to 24 kHz
// 16-bit, append to the WAV file, encode the chunk as Base64.
void BM_RealtimeCapturePath(benchmark::State& state) {
    const std::vector<QByteArray> buffers = microphoneBuffers();
    QTemporaryDir folder;
    qint64 chunkBytes = 0;
    for (auto _ : state) {
        AudioConverter converter({kInputRate, 2, AudioFormat::Sample::float32}, 24000);
        WavWriter writer;
        writer.open(folder.filePath(QStringLiteral("bench-%1.wav").arg(chunkBytes)), 24000);
        for (const QByteArray& buffer : buffers) {
            const std::vector<int16_t> samples = converter.convert(buffer);
            writer.write(samples.data(), samples.size());
            const QByteArray chunk = QByteArray(reinterpret_cast<const char*>(samples.data()),
                                                qsizetype(samples.size() * 2))
                                         .toBase64();
            chunkBytes += chunk.size();
            benchmark::DoNotOptimize(chunk.constData());
        }
        writer.close();
    }
    state.counters["audio_seconds_per_run"] = 60;
    state.counters["chunk_bytes"] =
        benchmark::Counter(double(chunkBytes), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_RealtimeCapturePath)->Unit(benchmark::kMillisecond);

// The floor to compare against, in the same run: only the mix-down and the
// cast to 16 bits, no resampling, file or encoding. The capture path should
// stay within three times this.
void BM_DownmixAndCastFloor(benchmark::State& state) {
    const std::vector<QByteArray> buffers = microphoneBuffers();
    std::vector<int16_t> out(kBufferFrames);
    for (auto _ : state) {
        for (const QByteArray& buffer : buffers) {
            const auto* in = reinterpret_cast<const float*>(buffer.constData());
            for (int f = 0; f < kBufferFrames; ++f) {
                const float mono = (in[2 * f] + in[2 * f + 1]) * 0.5f * 32767.0f;
                out[size_t(f)] = int16_t(std::clamp(mono, -32768.0f, 32767.0f));
            }
            benchmark::DoNotOptimize(out.data());
        }
    }
    state.counters["audio_seconds_per_run"] = 60;
}
BENCHMARK(BM_DownmixAndCastFloor)->Unit(benchmark::kMillisecond);

} // namespace
