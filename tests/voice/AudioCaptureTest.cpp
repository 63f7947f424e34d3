/*
 * Follows sound from raw microphone buffers to a recording. The first tests take the converter and
 * the level measurement alone; the later ones push buffers through a hand-driven input into a
 * capture, which sends base64 chunks and writes the same samples to a WAV file. The converter
 * serves as the reference: the streamed audio must equal one conversion of the whole input.
 * Stopping delivers what is still pending, and discarding removes the file.
 */
#include "ManualAudioInput.h"
#include "platform/PrivateFolder.h"
#include "support/AppDataSandbox.h"
#include "support/Await.h"
#include "support/QtPrinters.h"
#include "voice/AudioConverter.h"
#include "voice/RealtimeAudioCapture.h"
#include "voice/WavWriter.h"

#include <QFile>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cmath>

namespace {

const AudioFormat kStereoFloat48{48000, 2, AudioFormat::Sample::float32};

// `frames` of 48 kHz stereo float: a sweep on the left, its negative at half
// level on the right, so the mix-down and the resampling both matter.
QByteArray stereoSweep(int frames) {
    std::vector<float> samples(size_t(frames) * 2);
    for (int f = 0; f < frames; ++f) {
        // The squared index makes the pitch rise, from 0 to about 733 Hz after 48000 frames (0.096
        // radians per frame), so a lost or shifted sample changes the result.
        const float value = 0.6f * std::sin(float(f) * float(f) * 1e-6f);
        samples[size_t(2 * f)] = value;
        // Averaged with the left channel this gives a quarter of value, so using one channel alone
        // would not pass for a mix-down.
        samples[size_t(2 * f + 1)] = -0.5f * value;
    }
    // Copies the bytes, which must outlive the local vector.
    return QByteArray(reinterpret_cast<const char*>(samples.data()),
                      qsizetype(samples.size() * sizeof(float)));
}

QByteArray bytesOf(const std::vector<int16_t>& samples) {
    return QByteArray(reinterpret_cast<const char*>(samples.data()), qsizetype(samples.size() * 2));
}

TEST(AudioConverter, ConvertsInUnevenPiecesExactlyAsInOne) {
    const QByteArray input = stereoSweep(48000);
    AudioConverter whole(kStereoFloat48, 24000);
    const QByteArray expected = bytesOf(whole.convert(input));
    EXPECT_EQ(expected.size(), 24000 * 2); // every other input sample, exactly

    // The rates keep one frame in 2 and one in 3. Pieces that are no multiple of these end between
    // two output samples, so the converter has to carry its position from one call to the next.
    for (const int rate : {24000, 16000}) {
        AudioConverter once(kStereoFloat48, rate);
        AudioConverter pieces(kStereoFloat48, rate);
        const QByteArray reference = bytesOf(once.convert(input));
        QByteArray joined;
        const int frameBytes = kStereoFloat48.bytesPerFrame();
        // Counted in frames, so that each piece holds whole frames of 8 bytes; mid() shortens the
        // last piece at the end of the input.
        const int sizes[] = {1, 441, 3, 1024, 7, 480, 2};
        qsizetype at = 0;
        for (int i = 0; at < input.size(); ++i) {
            const qsizetype size = qsizetype(sizes[i % 7]) * frameBytes;
            joined += bytesOf(pieces.convert(input.mid(at, size)));
            at += size;
        }
        EXPECT_EQ(joined, reference) << rate;
    }
}

TEST(AudioConverter, MixesChannelsDownAndKeepsTheRateItIsGiven) {
    // The pairs average to 2000 and -300. The last pair adds up to 65534, beyond 16 bits, and must
    // still come out as 32767.
    const std::vector<int16_t> stereo = {1000, 3000, -200, -400, 32767, 32767};
    AudioConverter converter({24000, 2, AudioFormat::Sample::int16}, 24000);
    EXPECT_EQ(converter.convert(bytesOf(stereo)), (std::vector<int16_t>{2000, -300, 32767}));
}

TEST(AudioLevel, MeasuresAveragePowerInDecibels) {
    const std::vector<int16_t> full(480, -32768);
    const std::vector<int16_t> half(480, -16384);
    const std::vector<int16_t> silence(480, 0);
    EXPECT_NEAR(averagePowerDb(full.data(), full.size()), 0.0, 0.01);
    // Half of full scale is 20 * log10(0.5), about -6.02 dB. Silence has no finite logarithm, so
    // it gets the floor of -160, as does an empty block.
    EXPECT_NEAR(averagePowerDb(half.data(), half.size()), -6.02, 0.01);
    EXPECT_EQ(averagePowerDb(silence.data(), silence.size()), -160.0f);
    EXPECT_EQ(averagePowerDb(nullptr, 0), -160.0f);
}

class RealtimeAudioCaptureTest : public ::testing::Test {
protected:
    void SetUp() override { makePrivateFolder(folder); }

    AppDataSandbox sandbox;
    // Initialized from the sandbox, so it must stay declared after it.
    QString folder = sandbox.path(QStringLiteral("recordings"));
    ManualAudioInput input{kStereoFloat48};
};

TEST_F(RealtimeAudioCaptureTest, TheRecordingHoldsExactlyTheChunksThatWentOut) {
    RealtimeAudioCapture capture(input, folder);
    QStringList chunks;
    QObject::connect(&capture, &RealtimeAudioCapture::chunk,
                     [&](const QString& chunk) { chunks << chunk; });
    QSignalSpy finished(&capture, &RealtimeAudioCapture::finished);
    capture.start();
    const QByteArray audio = stereoSweep(48000);
    // Buffers of 4096 frames at 8 bytes each: 48000 frames make 11 full buffers and one of 2944,
    // hence the 12 chunks expected below.
    for (qsizetype at = 0; at < audio.size(); at += 4096 * 8)
        input.push(audio.mid(at, 4096 * 8));
    const std::optional<QUrl> url = capture.stop();
    ASSERT_TRUE(url);
    // Chunks captured before the stop are delivered by it, then the end.
    EXPECT_EQ(chunks.size(), 12);
    EXPECT_EQ(finished.size(), 1);
    input.push(audio.left(4096 * 8));
    // Gives a chunk queued after the stop the chance to arrive, so that the unchanged count means
    // something.
    QCoreApplication::processEvents();
    EXPECT_EQ(chunks.size(), 12);

    QByteArray streamed;
    for (const QString& chunk : chunks)
        streamed += QByteArray::fromBase64(chunk.toLatin1());
    const std::optional<WavData> wav = readWav(url->toLocalFile());
    ASSERT_TRUE(wav);
    EXPECT_EQ(wav->sampleRate, 24000);
    EXPECT_EQ(wav->channels, 1);
    EXPECT_EQ(wav->samples, streamed);
    AudioConverter once(kStereoFloat48, 24000);
    EXPECT_EQ(streamed, bytesOf(once.convert(audio)));
    // Qt reports the owner's rights a second time as the user's when the file belongs to the
    // current user. No group or other rights may appear.
    EXPECT_EQ(QFile::permissions(url->toLocalFile()),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser |
                  QFileDevice::WriteUser);

    // A second stop gives the same file and ends nothing more; discard deletes it.
    EXPECT_EQ(capture.stop(), url);
    EXPECT_EQ(finished.size(), 1);
    capture.discard();
    EXPECT_FALSE(QFile::exists(url->toLocalFile()));
    EXPECT_EQ(capture.fileURL(), std::nullopt);
}

TEST_F(RealtimeAudioCaptureTest, ABufferThatGivesNoSamplesSendsAndWritesNothing) {
    RealtimeAudioCapture capture(input, folder);
    int chunks = 0;
    QObject::connect(&capture, &RealtimeAudioCapture::chunk, [&] { ++chunks; });
    capture.start();
    input.push(QByteArray(4, '\0')); // half a frame
    const std::optional<QUrl> url = capture.stop();
    EXPECT_EQ(chunks, 0);
    // The recording still exists as a readable WAV file, only without samples.
    EXPECT_TRUE(readWav(url->toLocalFile())->samples.isEmpty());
    capture.discard();
}

TEST_F(RealtimeAudioCaptureTest, AMicrophoneThatOutlivesItsCaptureIsHarmless) {
    AudioInput::Sink kept;
    {
        RealtimeAudioCapture capture(input, folder);
        capture.start();
        // Copied while the capture runs, because the input drops its own sink when stopped. The
        // copy is called after the capture is destroyed and must not reach into it or bring a file
        // back.
        kept = input.sink;
        capture.discard();
    }
    kept(stereoSweep(480));
    QCoreApplication::processEvents();
    EXPECT_TRUE(QDir(folder).isEmpty());
}

TEST_F(RealtimeAudioCaptureTest, AFailedStartLeavesNoFile) {
    input.failStart = true;
    RealtimeAudioCapture capture(input, folder);
    // The input's exception must reach the caller, with no partial recording left in the folder.
    EXPECT_THROW(capture.start(), VoiceError);
    EXPECT_TRUE(QDir(folder).isEmpty());
}

} // namespace
