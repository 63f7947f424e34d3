#include "voice/AudioConverter.h"
#include "voice/WavWriter.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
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
qint64 capturePath(const std::vector<QByteArray>& buffers, const QString& path) {
    qint64 chunkBytes = 0;
    AudioConverter converter({kInputRate, 2, AudioFormat::Sample::float32}, 24000);
    WavWriter writer;
    writer.open(path, 24000);
    for (const QByteArray& buffer : buffers) {
        const std::vector<int16_t> samples = converter.convert(buffer);
        writer.write(samples.data(), samples.size());
        const QByteArray chunk =
            QByteArray(reinterpret_cast<const char*>(samples.data()), qsizetype(samples.size() * 2))
                .toBase64();
        chunkBytes += chunk.size();
        benchmark::DoNotOptimize(chunk.constData());
    }
    writer.close();
    return chunkBytes;
}

// The floor: the same jobs done plainly. Each buffer is mixed down, resampled
// to 24 kHz by linear interpolation at a running position, rounded to 16 bits,
// appended to a WAV file whose header is written first and its sizes at the
// end, and encoded as Base64.
qint64 plainCapture(const std::vector<QByteArray>& buffers, const QString& path) {
    qint64 chunkBytes = 0;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 0;
    const auto header = [](quint32 dataBytes) {
        QByteArray h;
        const auto u32 = [&h](quint32 v) {
            for (int i = 0; i < 4; ++i)
                h += char((v >> (8 * i)) & 0xFF);
        };
        const auto u16 = [&h](quint16 v) {
            h += char(v & 0xFF);
            h += char(v >> 8);
        };
        h += "RIFF";
        u32(36 + dataBytes);
        h += "WAVEfmt ";
        u32(16);
        u16(1);
        u16(1);
        u32(24000);
        u32(48000);
        u16(2);
        u16(16);
        h += "data";
        u32(dataBytes);
        return h;
    };
    file.write(header(0));
    quint32 dataBytes = 0;
    // Output sample k sits at input position k * 48000 / 24000: a whole
    // index and a remainder in 24000ths, counted from the current buffer's
    // start (-1: the last sample of the previous buffer).
    constexpr int outRate = 24000;
    qint64 index = 0;
    qint64 remainder = 0;
    float previous = 0;
    std::vector<float> mono(kBufferFrames);
    std::vector<int16_t> out(kBufferFrames);
    for (const QByteArray& buffer : buffers) {
        const auto* in = reinterpret_cast<const float*>(buffer.constData());
        const int frames = int(buffer.size() / qsizetype(2 * sizeof(float)));
        mono.resize(size_t(frames));
        for (int f = 0; f < frames; ++f)
            mono[size_t(f)] = (in[2 * f] + in[2 * f + 1]) * 0.5f * 32767.0f;
        size_t produced = 0;
        while (index + (remainder ? 1 : 0) < frames) {
            const float a = index < 0 ? previous : mono[size_t(index)];
            const float value =
                remainder ? a + (mono[size_t(index + 1)] - a) * float(remainder) / outRate : a;
            out[produced++] = int16_t(std::clamp(std::nearbyint(value), -32768.0f, 32767.0f));
            index += kInputRate / outRate;
            remainder += kInputRate % outRate;
            if (remainder >= outRate) {
                remainder -= outRate;
                ++index;
            }
        }
        index -= frames;
        previous = mono.back();
        const auto bytes = qsizetype(produced * sizeof(int16_t));
        file.write(reinterpret_cast<const char*>(out.data()), bytes);
        dataBytes += quint32(bytes);
        const QByteArray chunk =
            QByteArray::fromRawData(reinterpret_cast<const char*>(out.data()), bytes).toBase64();
        chunkBytes += chunk.size();
        benchmark::DoNotOptimize(chunk.constData());
    }
    file.seek(0);
    file.write(header(dataBytes));
    file.close();
    return chunkBytes;
}

// Both in the same run, on 60 s of audio; prints the path's time against the
// floor's. Goal: within three times the floor.
void BM_RealtimeCapturePath(benchmark::State& state) {
    const std::vector<QByteArray> buffers = microphoneBuffers();
    QTemporaryDir folder;
    qint64 pathNs = 0;
    qint64 floorNs = 0;
    qint64 pathChunks = 0;
    qint64 floorChunks = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        pathChunks += capturePath(buffers, folder.filePath(QStringLiteral("path.wav")));
        pathNs += timer.nsecsElapsed();
        timer.start();
        floorChunks += plainCapture(buffers, folder.filePath(QStringLiteral("floor.wav")));
        floorNs += timer.nsecsElapsed();
    }
    if (pathChunks != floorChunks)
        state.SkipWithError("the floor and the path encoded different amounts of audio");
    const double n = double(std::max<qint64>(1, state.iterations()));
    const double pathMs = pathNs / n / 1e6;
    const double floorMs = floorNs / n / 1e6;
    state.counters["audio_seconds_per_run"] = 60;
    state.counters["path_ms"] = pathMs;
    state.counters["floor_ms"] = floorMs;
    state.counters["path_per_floor"] = floorMs > 0 ? pathMs / floorMs : 0;
    std::printf("audio capture: %.2f ms per 60 s of audio against a floor of %.2f ms (%.2f "
                "times; goal: at most 3)\n",
                pathMs, floorMs, floorMs > 0 ? pathMs / floorMs : 0);
    std::fflush(stdout);
}
BENCHMARK(BM_RealtimeCapturePath)->Unit(benchmark::kMillisecond);

} // namespace
