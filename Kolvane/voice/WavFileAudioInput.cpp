/*
 * Feeds the samples of a WAV file to a sink from a worker thread. `start()` ends any earlier run,
 * reads the whole file into memory and gives the thread the samples; `stop()` raises the shared
 * `m_stop` and joins. The sink runs on that thread, so it must not call `start()` or `stop()`,
 * which would make the thread join itself.
 */
#include "voice/WavFileAudioInput.h"

#include "voice/VoiceError.h"
#include "voice/WavWriter.h"

#include <QFileInfo>

#include <chrono>

WavFileAudioInput::WavFileAudioInput(QString path, double speed, int bufferMs)
    : m_path(std::move(path))
    , m_speed(speed)
    , m_bufferMs(std::max(1, bufferMs)) {}

WavFileAudioInput::~WavFileAudioInput() {
    // The thread reads members of this object, so it must have ended before they are destroyed.
    stop();
}

bool WavFileAudioInput::hasDevice() const {
    return QFileInfo(m_path).isReadable();
}

AudioFormat WavFileAudioInput::start(Sink sink) {
    stop();
    const std::optional<WavData> wav = readWav(m_path);
    if (!wav)
        throw VoiceError::recorderStartFailed(QStringLiteral("input format unavailable"));
    AudioFormat format{wav->sampleRate, wav->channels,
                       wav->isFloat ? AudioFormat::Sample::float32 : AudioFormat::Sample::int16};
    m_stop = false;
    // Whole frames, and at least one: 48000 Hz at 100 ms gives 4800 frames a buffer.
    const qsizetype chunk =
        qsizetype(std::max(1, wav->sampleRate * m_bufferMs / 1000)) * format.bytesPerFrame();
    m_thread = std::thread([this, samples = wav->samples, chunk, sink = std::move(sink)] {
        using namespace std::chrono;
        const auto pause = m_speed > 0 ? duration_cast<steady_clock::duration>(
                                             duration<double, std::milli>(m_bufferMs / m_speed))
                                       : steady_clock::duration::zero();
        auto next = steady_clock::now();
        for (qsizetype at = 0; at < samples.size() && !m_stop; at += chunk) {
            if (pause.count() > 0) {
                // Counted from the last deadline rather than from now, so that a slow sink adds no
                // lasting delay.
                next += pause;
                // Sleeps in short steps so that stop() returns promptly.
                while (!m_stop && steady_clock::now() < next)
                    std::this_thread::sleep_for(std::min<steady_clock::duration>(
                        milliseconds(5), next - steady_clock::now()));
                if (m_stop)
                    break;
            }
            sink(samples.mid(at, chunk));
        }
    });
    return format;
}

void WavFileAudioInput::stop() {
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
}
