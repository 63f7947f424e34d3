/*
 * Drives the recorder store from microphone to transcribed text, with a hand-fed audio input, a
 * manual clock and a fake backend. The fixture wires a real recorder to the store, so files appear
 * in a sandbox folder and uploads pass through the fake HTTP route. Tests push audio and advance
 * the clock together, then wait for the phases that arrive asynchronously. Beyond the phases, they
 * check what becomes of the recording file: kept after a failure, gone after success, clear,
 * cancel or replacement. Two tests at the end use the recorder without the store.
 */
#include "voice/VoiceRecorderStore.h"

#include "ManualAudioInput.h"
#include "day/DelayScheduler.h"
#include "net/TranscriptionResponse.h"
#include "platform/Clock.h"
#include "platform/PrivateFolder.h"
#include "support/Await.h"
#include "support/BackendFixture.h"
#include "support/LogCapture.h"
#include "support/QtPrinters.h"
#include "voice/AudioSession.h"
#include "voice/RealtimeVoiceCoordinator.h"
#include "voice/VoiceRecorder.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

using Kind = VoiceRecorderStore::State::Kind;
using PhaseKind = VoiceRecorderStore::TranscribePhase::Kind;

// A session that refuses to come back a given number of times.
class RefusingSession : public AudioSession {
public:
    // Counts down on resume attempts alone, so starting a recording succeeds whatever the value of
    // refusals. With refusals at 5, five resumes return "busy" and a sixth would succeed.
    std::optional<QString> activate(bool forResume) override {
        if (forResume && refusals > 0) {
            --refusals;
            return QStringLiteral("busy");
        }
        return std::nullopt;
    }
    int refusals = 0;
};

class VoiceRecorderStoreTest : public ::testing::Test, public BackendFixture {
protected:
    void SetUp() override {
        signIn();
        makePrivateFolder(folder);
        // The default answer has spaces and a newline around its text, so a test that reaches the
        // ready phase also shows the trimming.
        answer(200, R"({"text":"  two eggs \n"})");
    }

    // Tests call this again to change the reply between uploads, and rely on the latest answer for
    // the route being the one served.
    void answer(int status, std::string body) {
        backend.on("POST", "/api/voice/transcribe",
                   FakeBackend::Response::json(status, std::move(body)));
    }

    QStringList recordings() const {
        return QDir(folder).entryList(QDir::Files | QDir::NoDotAndDotDot);
    }

    void waitForPhase(PhaseKind kind) {
        // A failed ASSERT here returns from this helper but not from the calling test, which runs
        // on with the phase printed in the failure.
        ASSERT_TRUE(waitUntil([&] { return store.transcribePhase().kind == kind; }, 5000))
            << int(store.transcribePhase().kind);
    }

    // Records `seconds` of audio: the clock moves and the microphone delivers.
    void record(int seconds) {
        // Ten steps a second, each pushing 0.1 s of tone and then moving the clock 100 ms, keep
        // the audio length and the elapsed time equal. record(3) pushes 30 blocks and advances
        // 3000 ms.
        for (int i = 0; i < seconds * 10; ++i) {
            input.push(input.tone(0.1, 16384));
            scheduler.advance(100);
        }
    }

    // Declaration order matters from here on: the recorder takes the input, session and folder,
    // and the store takes pointers to the recorder, clock, scheduler and interruptions. Members
    // are built top down and destroyed in reverse, so the store goes first.
    QString folder = sandbox.path(QStringLiteral("recordings"));
    ManualAudioInput input{{16000, 1, AudioFormat::Sample::int16}};
    RefusingSession session;
    AudioInterruptions interruptions;
    ManualClock clock;
    ManualScheduler scheduler{clock};
    VoiceRecorder recorder{input, session, folder};
    VoiceRecorderStore store{{&recorder, [this](QUrl url) { return transcribeRecording(api, url); },
                              &clock, &scheduler, &interruptions}};
};

TEST_F(VoiceRecorderStoreTest, ElapsedTimeLeavesOutAPause) {
    store.startRecording();
    ASSERT_EQ(store.state().kind, Kind::recording);
    record(3);
    // On the straight line through the cases of MapsAveragePowerToALevel, -6 dB gives (50 - 6) /
    // 50 = 0.88.
    EXPECT_GT(store.level(), 0.8f); // a tone at half scale is about -6 dB
    interruptions.began();
    EXPECT_EQ(store.state().kind, Kind::paused);
    EXPECT_EQ(store.level(), 0.0f);
    // Ten seconds pass during the pause and must not count, so the elapsed time stays at the 3000
    // ms recorded before it.
    scheduler.advance(10000);
    EXPECT_EQ(store.elapsedMs(), 3000);
    interruptions.ended(true);
    // Resuming completes asynchronously; audio pushed before the state is back to recording would
    // not belong to the second stretch.
    ASSERT_TRUE(waitUntil([&] { return store.state().kind == Kind::recording; }, 5000));
    record(2);
    EXPECT_EQ(store.elapsedMs(), 5000);

    store.stopAndTranscribe();
    // The recording state returns to idle at once while transcription goes on in its own phase,
    // and the elapsed time keeps its last value of 3000 + 2000.
    EXPECT_EQ(store.state().kind, Kind::idle);
    EXPECT_EQ(store.elapsedMs(), 5000);
    EXPECT_EQ(store.level(), 0.0f);
    EXPECT_EQ(store.transcribePhase().kind, PhaseKind::transcribing);
    waitForPhase(PhaseKind::ready);
    EXPECT_EQ(store.transcribePhase().text, QStringLiteral("two eggs"));
    EXPECT_TRUE(recordings().isEmpty());
    // 5 s of 16 kHz mono went up.
    EXPECT_EQ(backend.requests().back().parts[0].content.size(), 44u + 5u * 16000u * 2u);
}

TEST_F(VoiceRecorderStoreTest, AFailedTranscriptionKeepsTheFileForRetryOrClear) {
    answer(500, "");
    store.startRecording();
    record(1);
    store.stopAndTranscribe();
    waitForPhase(PhaseKind::failed);
    // The path is read while the phase is failed, because the phase that follows a retry need not
    // carry the URL.
    const QString kept = store.transcribePhase().audioURL.toLocalFile();
    EXPECT_TRUE(QFile::exists(kept));

    // Text that is blank once trimmed counts as an answer, not a failure: the phase becomes empty
    // and the file is deleted.
    answer(200, R"({"text":" \n "})");
    store.retryTranscription();
    waitForPhase(PhaseKind::empty);
    EXPECT_FALSE(QFile::exists(kept));

    answer(500, "");
    store.startRecording();
    record(1);
    store.stopAndTranscribe();
    waitForPhase(PhaseKind::failed);
    store.retryTranscription(); // and cleared before it answers
    store.clearTranscription();
    EXPECT_EQ(store.transcribePhase().kind, PhaseKind::idle);
    ASSERT_TRUE(waitUntil([&] { return recordings().isEmpty(); }, 5000));
    // Gives a late answer to the cleared retry time to arrive; it must not move the phase away
    // from idle.
    QTest::qWait(50);
    EXPECT_EQ(store.transcribePhase().kind, PhaseKind::idle);
}

TEST_F(VoiceRecorderStoreTest, ANewRecordingReplacesAFailedOneAndItsFile) {
    answer(500, "");
    store.startRecording();
    record(1);
    store.stopAndTranscribe();
    waitForPhase(PhaseKind::failed);
    const QString failed = store.transcribePhase().audioURL.toLocalFile();

    answer(200, R"({"text":"again"})");
    store.startRecording();
    record(1);
    store.stopAndTranscribe();
    // Checked before waiting for the new answer, so the old file must be gone by the time the
    // second upload starts, whatever its outcome.
    EXPECT_FALSE(QFile::exists(failed));
    waitForPhase(PhaseKind::ready);
    EXPECT_TRUE(recordings().isEmpty());
}

TEST_F(VoiceRecorderStoreTest, CancelDiscardsTheRecordingAndIdleIgnoresEverything) {
    LogCapture logs;
    // With nothing recorded, stop, cancel, an interruption and a retry must each leave the store
    // idle and log nothing in the voice category.
    store.stopAndTranscribe();
    await(store.cancel());
    interruptions.began();
    EXPECT_EQ(store.state().kind, Kind::idle);
    store.retryTranscription();
    EXPECT_EQ(store.transcribePhase().kind, PhaseKind::idle);
    EXPECT_TRUE(logs.texts(QStringLiteral("com.kolvane.app.Voice")).isEmpty());

    store.startRecording();
    record(1);
    interruptions.ended(true); // ignored while recording
    EXPECT_EQ(store.state().kind, Kind::recording);
    await(store.cancel());
    EXPECT_EQ(store.state().kind, Kind::idle);
    EXPECT_FALSE(input.running());
    EXPECT_TRUE(recordings().isEmpty());
    EXPECT_EQ(backend.requestCount(), 0u);
}

TEST_F(VoiceRecorderStoreTest, StaysPausedWhenTheSystemDoesNotGiveTheSessionBack) {
    LogCapture logs;
    store.startRecording();
    interruptions.began();
    interruptions.ended(false);
    EXPECT_EQ(store.state().kind, Kind::paused);

    // Matches the number of attempts expected below. As a sixth activation would succeed, staying
    // paused also shows that the store gives up after five.
    session.refusals = 5;
    interruptions.ended(true);
    const QString category = QStringLiteral("com.kolvane.app.Voice");
    ASSERT_TRUE(waitUntil(
        [&] {
            return logs.texts(category).contains(QStringLiteral(
                "interruption ended — auto-resume failed, staying paused for manual retry: "
                "Couldn't resume recording."));
        },
        5000))
        << logs.texts(category).join('\n').toStdString();
    const QStringList lines = logs.texts(category);
    EXPECT_TRUE(lines.contains(
        QStringLiteral("interruption ended — staying paused (.shouldResume not set)")));
    EXPECT_EQ(lines.filter(QStringLiteral("resume attempt")).size(), 5);
    EXPECT_TRUE(
        lines.contains(QStringLiteral("resume session reactivation failed after retries: busy")));
    EXPECT_EQ(store.state().kind, Kind::paused);
    await(store.cancel());
}

TEST(VoiceRecorder, MapsAveragePowerToALevel) {
    // The scale runs from -50 dB to 0 dB, with -25 dB halfway at 0.5. Values beyond either end are
    // clamped: -60 gives 0 and 3 gives 1.
    const std::pair<float, float> cases[] = {{-60, 0}, {-50, 0}, {-25, 0.5f}, {0, 1}, {3, 1}};
    for (const auto& [db, level] : cases)
        EXPECT_FLOAT_EQ(VoiceRecorder::levelForPower(db), level) << db;
}

TEST(VoiceRecorder, StopWithoutARecordingFailsAsUnknown) {
    ManualAudioInput input;
    AudioSession session;
    VoiceRecorder recorder(input, session, QStringLiteral("/nonexistent"));
    try {
        recorder.stop();
        FAIL() << "stop succeeded";
    } catch (const VoiceError& error) {
        EXPECT_EQ(error, VoiceError::unknown(QStringLiteral("no active recorder")));
        EXPECT_EQ(error.message(), QStringLiteral("Something went wrong: no active recorder"));
    }
    // Unlike stop, pause and cancel without a recording must not throw; an escaping exception
    // would fail the test.
    recorder.pause();
    recorder.cancel();
    EXPECT_EQ(recorder.currentLevel(), 0.0f);
}

} // namespace
