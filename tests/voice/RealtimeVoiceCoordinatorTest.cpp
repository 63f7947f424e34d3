/*
 * Drives whole dictations through the coordinator, with a fake microphone, a fake backend, a
 * loopback realtime server and a hand-moved clock. A dictation starts, streams its audio while
 * also recording it to a file, and on stop waits for the realtime final text. If the realtime side
 * fails, refuses the commit or takes too long, the recording is uploaded for transcription
 * instead. The tests follow both roads to the text in `finalTexts`, and check that the phase
 * returns to idle and that no recording is left behind unless it was kept on purpose.
 */
#include "voice/RealtimeVoiceCoordinator.h"

#include "ManualAudioInput.h"
#include "RealtimeTestServer.h"
#include "day/DelayScheduler.h"
#include "platform/Clock.h"
#include "platform/Haptics.h"
#include "platform/PrivateFolder.h"
#include "support/Await.h"
#include "support/BackendFixture.h"
#include "support/Gate.h"
#include "support/LogCapture.h"
#include "support/QtPrinters.h"
#include "voice/AudioSession.h"
#include "voice/RealtimeTranscriptionClient.h"
#include "voice/VoiceRecorder.h"
#include "voice/VoiceRecorderStore.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

using Phase = RealtimeVoiceCoordinator::Phase;

// Holds a signed-in backend on which each route succeeds by default; a test registers another
// answer for a route when it needs a failure.
class RealtimeVoiceCoordinatorTest : public ::testing::Test, public BackendFixture {
protected:
    void SetUp() override {
        signIn();
        makePrivateFolder(folder);
        backend.on("POST", "/api/voice/realtime-session",
                   FakeBackend::Response::json(200, R"({"clientSecret":"sec","expiresAt":1})"));
        backend.on("POST", "/api/voice/cleanup",
                   FakeBackend::Response::json(200, R"({"text":"Two eggs."})"));
        transcribeAnswers(200);
        Haptics::clearRecorded();
        QObject::connect(&voice, &RealtimeVoiceCoordinator::finalTextReady,
                         [this](const QString& text) { finalTexts.append(text); });
    }

    // The transcription route answers with `status` ("batch words" on 200).
    void transcribeAnswers(int status) {
        backend.on("POST", "/api/voice/transcribe",
                   [this, status](const FakeBackend::Request& request) {
                       if (!request.parts.empty())
                           uploadedBytes = qsizetype(request.parts[0].content.size());
                       if (gate)
                           gate->wait();
                       if (status != 200)
                           return FakeBackend::Response::json(status, "{}");
                       return FakeBackend::Response::json(200, R"({"text":" batch words \n"})");
                   });
    }

    RealtimeVoiceCoordinator::Services services() {
        RealtimeVoiceCoordinator::Services s;
        s.api = &api;
        s.input = &input;
        s.settings = server.settings();
        s.scheduler = &scheduler;
        s.recordingsFolder = folder;
        // Looks `keep` up when a recording fails, not now: this runs while `voice` is being built,
        // before any test could have set it.
        s.keepFailedRecording = [this](QUrl url) {
            if (keep)
                keep(url);
        };
        return s;
    }

    QStringList recordings() const {
        return QDir(folder).entryList(QDir::Files | QDir::NoDotAndDotDot);
    }

    // Starts and waits until the client's socket is open.
    void startConnected(const QString& prefix = {}) {
        voice.start(prefix);
        ASSERT_TRUE(waitUntil([&] { return server.socket && voice.client(); }, 5000));
    }

    // Tests call this before they stop or send errors, because a commit is refused until some
    // audio has been streamed.
    void waitForAppends(qsizetype n) {
        ASSERT_TRUE(waitUntil(
            [&] { return server.types().count(QStringLiteral("input_audio_buffer.append")) >= n; },
            5000));
    }

    void waitForIdle() {
        ASSERT_TRUE(waitUntil([&] { return voice.phase() == Phase::idle; }, 5000));
    }

    // The order of these members matters. services() runs as `voice` is built and uses the folder,
    // input, server and scheduler, so they have to be declared above it; `voice` is then also
    // destroyed before them.
    QString folder = sandbox.path(QStringLiteral("recordings"));
    ManualAudioInput input;
    RealtimeTestServer server;
    ManualClock clock;
    ManualScheduler scheduler{clock};
    RealtimeVoiceCoordinator voice{services()};
    // Each final text the coordinator sent, in order.
    QStringList finalTexts;
    Gate* gate = nullptr;
    // Starts at -1 so that "no upload yet" differs from an empty upload. It is atomic because the
    // request handler can sit blocked on the gate while the test goes on reading it.
    std::atomic<qsizetype> uploadedBytes{-1};
    std::function<void(QUrl)> keep; // takes a recording whose transcription failed
};

TEST_F(RealtimeVoiceCoordinatorTest, DeliversTheCleanedFinalTextAfterTheComposerText) {
    startConnected(QStringLiteral("Buy"));
    EXPECT_EQ(voice.liveText(), QStringLiteral("Buy"));
    input.push(input.tone(0.5));
    waitForAppends(1);
    // The delta's leading space and the composer's "Buy" don't add up to two spaces: the live text
    // is "Buy two".
    server.delta(QStringLiteral("a"), QStringLiteral(" two"));
    ASSERT_TRUE(waitUntil([&] { return voice.liveText() == QStringLiteral("Buy two"); }, 5000));

    // A completion before the user stops is only interim.
    server.completed(QStringLiteral("a"), QStringLiteral("early"));
    server.delta(QStringLiteral("b"), QStringLiteral("eggs"));
    ASSERT_TRUE(
        waitUntil([&] { return voice.liveText() == QStringLiteral("Buy early eggs"); }, 5000));
    EXPECT_EQ(voice.phase(), Phase::listening);

    // Has to be in place before stop(), which triggers the commit this handler answers. Only a
    // completion that follows the commit may end the dictation.
    server.onMessage = [&](const QJsonObject& message) {
        if (message.value(QStringLiteral("type")) == QStringLiteral("input_audio_buffer.commit")) {
            server.send({{QStringLiteral("type"), QStringLiteral("input_audio_buffer.committed")}});
            server.completed(QStringLiteral("b"), QStringLiteral("two eggs"));
        }
    };
    voice.stop();
    EXPECT_EQ(voice.phase(), Phase::finalizing);
    waitForIdle();
    // The cleanup route's "Two eggs." takes the place of the raw transcript and is then joined to
    // "Buy". The composer text itself isn't replaced by the cleaned text.
    EXPECT_EQ(finalTexts, QStringList{QStringLiteral("Buy Two eggs.")});
    EXPECT_TRUE(Haptics::recorded().contains(QStringLiteral("notification.success")));
    EXPECT_TRUE(recordings().isEmpty());
    // The timeout armed while finalizing has to go once the text is delivered, or it would fire
    // into a later dictation.
    EXPECT_EQ(scheduler.pending(), 0);
}

TEST_F(RealtimeVoiceCoordinatorTest, StopBeforeTheClientConnectsTranscribesTheRecording) {
    // Start, push and stop follow each other without a wait, so the reply carrying the client
    // secret can't have been handled and there is no client to commit with.
    voice.start(QString());
    input.push(input.tone(1.0));
    voice.stop();
    waitForIdle();
    EXPECT_EQ(finalTexts, QStringList{QStringLiteral("batch words")});
    // tone(1.0) uploads 44 + 48000 = 48044 bytes, so the size shows that the complete recording
    // went up.
    EXPECT_EQ(uploadedBytes.load(), 44 + 24000 * 2);
    EXPECT_TRUE(recordings().isEmpty());
    // The secret minted meanwhile opens nothing.
    QTest::qWait(100);
    EXPECT_TRUE(server.socket.isNull());
}

TEST_F(RealtimeVoiceCoordinatorTest, ARefusedCommitTakesTheBatchRoadAtOnce) {
    startConnected();
    // Nothing was streamed, so there is nothing to commit.
    voice.stop();
    // The manual scheduler is never advanced here, so reaching idle shows that a refused commit
    // doesn't sit out the timeout.
    waitForIdle();
    EXPECT_EQ(finalTexts, QStringList{QStringLiteral("batch words")});
    EXPECT_FALSE(server.types().contains(QStringLiteral("input_audio_buffer.commit")));
}

TEST_F(RealtimeVoiceCoordinatorTest, AFailureWhileListeningKeepsRecordingForTheBatchRoad) {
    startConnected();
    input.push(input.tone(0.5));
    waitForAppends(1);
    server.error(QStringLiteral("x"), QStringLiteral("down"));
    // The client is dropped at once, but the user notices nothing: the phase stays at listening
    // and the microphone keeps filling the file.
    ASSERT_TRUE(waitUntil([&] { return !voice.client(); }, 5000));
    EXPECT_EQ(voice.phase(), Phase::listening);
    // This second half goes to the file only, so the append count stays at 1. With the first half
    // it makes up the same upload size as one tone(1.0).
    input.push(input.tone(0.5));
    QTest::qWait(50);
    EXPECT_EQ(server.types().count(QStringLiteral("input_audio_buffer.append")), 1);
    voice.stop();
    waitForIdle();
    EXPECT_EQ(finalTexts, QStringList{QStringLiteral("batch words")});
    // The whole recording went up, the part after the failure included.
    EXPECT_EQ(uploadedBytes.load(), 44 + 24000 * 2);
}

TEST_F(RealtimeVoiceCoordinatorTest, AFailedMintLeavesTheWholeRecordingToTheBatchRoad) {
    // Replaces the answer registered in SetUp, and so has to come before start(), which asks for
    // the session.
    backend.on("POST", "/api/voice/realtime-session", FakeBackend::Response::json(500, "{}"));
    LogCapture logs;
    voice.start(QStringLiteral("Buy"));
    // Waits on the machine's outcome because a failed session request changes neither the phase
    // nor anything else the user would see.
    ASSERT_TRUE(waitUntil(
        [&] { return voice.machine().outcome != RealtimeOutcomeMachine::Outcome::active; }, 5000));
    // Listening goes on without a client: the audio only goes to the file.
    EXPECT_EQ(voice.phase(), Phase::listening);
    const QStringList lines = logs.texts(QStringLiteral("com.kolvane.app.RealtimeVoice"));
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(
        lines.first().startsWith(QStringLiteral("realtime failed → fallback: mint/connect: ")))
        << lines.first().toStdString();
    input.push(input.tone(1.0));
    QTest::qWait(50);
    EXPECT_FALSE(voice.client());
    EXPECT_TRUE(server.socket.isNull());

    voice.stop();
    waitForIdle();
    EXPECT_EQ(finalTexts, QStringList{QStringLiteral("Buy batch words")});
    EXPECT_EQ(uploadedBytes.load(), 44 + 24000 * 2);
    EXPECT_TRUE(recordings().isEmpty());
}

TEST_F(RealtimeVoiceCoordinatorTest,
       AFailedBatchFallbackKeepsTheRecordingUntilItIsRetriedOrDropped) {
    // The recording goes to the push-to-talk store, whose failed phase the
    // chat shows as its "Couldn't transcribe" notice.
    ManualAudioInput microphone;
    AudioSession session;
    AudioInterruptions interruptions;
    // Shares the coordinator's folder, so recordings() also counts the files this store keeps or
    // removes. The store has its own microphone, which leaves the fixture's input to the
    // dictation.
    VoiceRecorder recorder{microphone, session, folder};
    VoiceRecorderStore store{{&recorder, [this](QUrl url) { return transcribeRecording(api, url); },
                              &clock, &scheduler, &interruptions}};
    // Captures a store local to this test, so no dictation may still be finalizing when the body
    // ends; each round below waits for idle.
    keep = [&](QUrl url) { store.keepFailedTranscription(url); };
    using PhaseKind = VoiceRecorderStore::TranscribePhase::Kind;

    transcribeAnswers(503);
    voice.start(QStringLiteral("Buy"));
    input.push(input.tone(1.0));
    voice.stop();
    waitForIdle();
    // A failed fallback sends no text at all, not even the "Buy" that was there before. The
    // recording is handed over instead of deleted.
    EXPECT_TRUE(finalTexts.isEmpty());
    ASSERT_EQ(store.transcribePhase().kind, PhaseKind::failed);
    const QUrl kept = store.transcribePhase().audioURL;
    EXPECT_TRUE(QFile::exists(kept.toLocalFile()));
    EXPECT_EQ(recordings().size(), 1);

    // The notice's tap uploads the same recording again; once its text is
    // there the recording goes.
    transcribeAnswers(200);
    // Reset so that the size checked below can only come from the retry and not from the first,
    // failed upload.
    uploadedBytes = -1;
    store.retryTranscription();
    ASSERT_TRUE(waitUntil([&] { return store.transcribePhase().kind == PhaseKind::ready; }, 5000));
    EXPECT_EQ(store.transcribePhase().text, QStringLiteral("batch words"));
    EXPECT_EQ(uploadedBytes.load(), 44 + 24000 * 2);
    EXPECT_TRUE(recordings().isEmpty());

    // A notice that runs out drops the recording.
    transcribeAnswers(503);
    // Clears the ready phase of the first round, so the failed phase checked below belongs to the
    // second dictation.
    store.setTranscribePhase({});
    voice.start(QString());
    input.push(input.tone(0.5));
    voice.stop();
    waitForIdle();
    ASSERT_EQ(store.transcribePhase().kind, PhaseKind::failed);
    EXPECT_EQ(recordings().size(), 1);
    store.clearTranscription();
    EXPECT_TRUE(recordings().isEmpty());
}

TEST_F(RealtimeVoiceCoordinatorTest, AFinalTextAfterEightSecondsLosesToTheTimeout) {
    startConnected();
    input.push(input.tone(0.5));
    waitForAppends(1);
    voice.stop();
    // Makes sure the test is on the realtime road, with a commit sent and an answer due. Without
    // it, a refused commit would give the same batch text.
    ASSERT_TRUE(voice.hasCommitted());
    // Time only moves by hand: 7999 ms leaves the coordinator waiting, and one more reaches the
    // 8000 ms limit, so the exact boundary is tested without a real wait.
    scheduler.advance(7999);
    EXPECT_EQ(voice.phase(), Phase::finalizing);
    scheduler.advance(1);
    waitForIdle();
    EXPECT_EQ(finalTexts, QStringList{QStringLiteral("batch words")});
    // The socket went with the timeout: a late final text reaches nobody.
    ASSERT_TRUE(waitUntil([&] { return server.closed; }, 5000));
    // Batch text is delivered as it is, only trimmed. The cleanup route belongs to the realtime
    // road, so no request for it may show up.
    const std::vector<FakeBackend::Request> requests = backend.requests();
    EXPECT_FALSE(std::any_of(requests.begin(), requests.end(), [](const FakeBackend::Request& r) {
        return r.path == "/api/voice/cleanup";
    }));
}

TEST_F(RealtimeVoiceCoordinatorTest, ALateBatchResultAfterCancelOnlyRemovesItsFile) {
    Gate held;
    // Points at a local gate, so it has to be opened before the test returns; the blocked request
    // handler is still using it.
    gate = &held;
    voice.start(QStringLiteral("first"));
    input.push(input.tone(0.5));
    voice.stop();
    // The upload has reached the backend and hangs at the gate, so the cancel below hits a request
    // that is truly under way.
    ASSERT_TRUE(waitUntil([&] { return uploadedBytes.load() > 0; }, 5000));
    EXPECT_EQ(voice.phase(), Phase::finalizing);
    voice.cancel();
    // Cancel doesn't wait for the request: the phase is idle at once, although the old answer is
    // still to come.
    EXPECT_EQ(voice.phase(), Phase::idle);
    EXPECT_TRUE(finalTexts.isEmpty());

    // A new dictation is under way when the old answer comes.
    voice.start(QStringLiteral("second"));
    held.open();
    // The first recording stays on disk until its late answer arrives. One file left means that it
    // has gone and that the new dictation's file was spared.
    ASSERT_TRUE(waitUntil([&] { return recordings().size() == 1; }, 5000));
    QTest::qWait(100);
    EXPECT_EQ(voice.phase(), Phase::listening);
    EXPECT_EQ(voice.liveText(), QStringLiteral("second"));
    EXPECT_TRUE(finalTexts.isEmpty());
    EXPECT_TRUE(input.running());
    voice.cancel();
    EXPECT_TRUE(recordings().isEmpty());
}

TEST_F(RealtimeVoiceCoordinatorTest, StartAndStopOnlyActInTheirPhases) {
    // Three refused or ignored calls in a row: no device, a device that fails to start, and a
    // start while already listening. The first two must leave the phase at idle, ready for another
    // try.
    input.device = false;
    voice.start(QString());
    EXPECT_TRUE(voice.permissionDenied());
    EXPECT_EQ(voice.phase(), Phase::idle);
    voice.stop();
    EXPECT_EQ(voice.phase(), Phase::idle);

    input.device = true;
    input.failStart = true;
    voice.start(QString());
    // The denied flag describes the latest attempt only: a microphone that exists but fails to
    // start clears it again.
    EXPECT_FALSE(voice.permissionDenied());
    EXPECT_EQ(voice.phase(), Phase::idle);
    EXPECT_TRUE(recordings().isEmpty());

    input.failStart = false;
    voice.start(QStringLiteral("a"));
    voice.start(QStringLiteral("b"));
    EXPECT_EQ(voice.liveText(), QStringLiteral("a"));
    // The failed start above isn't counted and the second start("b") never reached the input, so
    // the count is 1.
    EXPECT_EQ(input.starts, 1);
    voice.cancel();
    EXPECT_TRUE(recordings().isEmpty());
}

} // namespace
