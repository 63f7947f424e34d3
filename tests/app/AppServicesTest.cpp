/*
 * Builds the real AppServices root inside a sandboxed data folder and checks what it does at
 * start, at sign-out and around a dictation. Except in the test with a FakeBackend, the origin is
 * port 9 on the loopback address, which the tests treat as unreachable, so what is checked is
 * local. The start-up sweep runs in the constructor, so files meant to be swept or spared have to
 * be in place before the services are built. A fake microphone goes in through the Seams, which
 * are moved into the root; a test that feeds it keeps a raw pointer.
 */
#include "app/AppServices.h"

#include "auth/AuthCoordinator.h"
#include "auth/AuthState.h"
#include "cache/ImageCache.h"
#include "cache/LocalCache.h"
#include "chat/ChatStreamingStore.h"
#include "day/DayStateStore.h"
#include "net/APIClient.h"
#include "net/KeychainStore.h"
#include "net/MultipartBody.h"
#include "net/SessionPayload.h"
#include "platform/AnalyticsService.h"
#include "reminders/ReminderScheduler.h"
#include "scale/ScaleDriver.h"
#include "scale/ScaleScreens.h"
#include "scale/ScalesStore.h"
#include "support/AppDataSandbox.h"
#include "support/Await.h"
#include "support/FakeBackend.h"
#include "support/Gate.h"
#include "ui/Appearance.h"
#include "voice/ManualAudioInput.h"
#include "voice/RealtimeVoiceCoordinator.h"
#include "voice/VoiceFiles.h"
#include "voice/VoiceRecorderStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

TEST(AppServicesTest, BuildsEveryServiceInTheAppsPrivateFolderOnTheGivenOrigin) {
    AppDataSandbox sandbox;
    const QUrl origin(QStringLiteral("http://127.0.0.1:9"));
    {
        // The root lives in its own scope so that the check after the block runs once it is
        // destroyed.
        AppServices services(origin);
        EXPECT_EQ(services.api().baseURL(), origin);
        EXPECT_EQ(services.api().keychain(), &services.keychain());
        EXPECT_EQ(services.api().network(), &services.network());
        // Both sides are made canonical, because a temporary folder can be reached through a
        // symbolic link and the prefix comparison would then fail. The parent folder is compared
        // rather than the path itself: canonicalPath is empty for something that does not exist
        // yet.
        const QString root = QDir(sandbox.root()).canonicalPath();
        for (const QString& path : {services.keychain().sessionFileURL().toLocalFile(),
                                    LocalCache::storeURL(), services.images().directory()}) {
            EXPECT_TRUE(QDir(QFileInfo(path).absolutePath()).canonicalPath().startsWith(root))
                << path.toStdString();
        }
        EXPECT_TRUE(services.localCache().isAvailable());
        // The process-wide analytics and appearance are the root's while it lives.
        EXPECT_EQ(&AnalyticsService::current(), &services.analytics());
        EXPECT_EQ(&Appearance::current(), &services.appearance());
        EXPECT_NE(services.makeChatStreamingStore(), nullptr);
    }
    // With the root gone, current() must still return a usable object rather than the address of
    // the one that died with it.
    EXPECT_NE(&Appearance::current(), nullptr);
}

TEST(AppServicesTest, SigningOutForgetsTheDayTheRemindersSaw) {
    AppDataSandbox sandbox;
    AppServices services(QUrl(QStringLiteral("http://127.0.0.1:9")));
    DayState state;
    state.date = QStringLiteral("2025-03-10");
    services.reminderScheduler().setLastSeenDayState(state);
    await(services.auth().signOut());
    EXPECT_FALSE(services.reminderScheduler().lastSeenDayState().has_value());
}

TEST(AppServicesTest, TheStartRemovesRecordingsAndUploadBodiesAQuitLeftBehind) {
    AppDataSandbox sandbox;
    const QString recordings = VoiceFiles::recordingsDirectory();
    const QString uploads = MultipartBody::stagingDirectory();
    const QStringList leftOver = {recordings + QStringLiteral("/A1B2.wav"),
                                  uploads + QStringLiteral("/upload-C3D4.multipart")};
    // It shares the uploads folder but not the form of name that an upload body has, so its
    // survival shows that the folder is not simply emptied.
    const QString unrelated = uploads + QStringLiteral("/notes.txt");
    for (const QString& path : leftOver + QStringList{unrelated}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(1024, 'x'));
    }
    AppServices services(QUrl(QStringLiteral("http://127.0.0.1:9")));
    for (const QString& path : leftOver)
        EXPECT_FALSE(QFile::exists(path)) << path.toStdString();
    EXPECT_TRUE(QFile::exists(unrelated));
}

TEST(AppServicesTest, TheStartLeavesTheRecordingsOfAnotherRunningInstanceAlone) {
    AppDataSandbox sandbox;
    const QString recording = VoiceFiles::recordingsDirectory() + QStringLiteral("/E5F6.wav");
    const QString upload =
        MultipartBody::stagingDirectory() + QStringLiteral("/upload-E5F6.multipart");
    // Another instance runs and is recording: it holds the folders.
    std::optional<VoiceFiles::FolderClaim> other = VoiceFiles::sweepLeftovers();
    ASSERT_TRUE(other->isHeld());
    // Written only after the claim is held, so that the sweep which produced the claim cannot have
    // removed them.
    for (const QString& path : {recording, upload}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(1024, 'x'));
    }
    {
        // This root's scope ends before the other claim is released, so the last start in this
        // test meets no other holder of the folders.
        AppServices services(QUrl(QStringLiteral("http://127.0.0.1:9")));
        EXPECT_TRUE(QFile::exists(recording));
        EXPECT_TRUE(QFile::exists(upload));
    }
    // Once that instance is gone, the next start takes what it left.
    other.reset();
    AppServices services(QUrl(QStringLiteral("http://127.0.0.1:9")));
    EXPECT_FALSE(QFile::exists(recording));
    EXPECT_FALSE(QFile::exists(upload));
}

TEST(AppServicesTest, TheStartSweepsNoRecordingsOrUploadsFolderThatIsALink) {
    const std::pair<QString, QString> folders[] = {{"recordings", "A1B2.wav"},
                                                   {"uploads", "upload-C3D4.multipart"}};
    for (const auto& [folder, name] : folders) {
        // Each folder gets a sandbox of its own, so the link made for "recordings" plays no part
        // in the "uploads" round.
        AppDataSandbox sandbox;
        const QString app = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
                            QStringLiteral("/com.kolvane.app");
        // Only the parent is created. The folder's own name has to stay free, since QFile::link
        // fails when something already exists there.
        ASSERT_TRUE(QDir().mkpath(app));
        QTemporaryDir outside;
        // The name has the form the sweep removes from a real folder, so the file would be lost if
        // the link were followed.
        const QString kept = outside.filePath(name);
        {
            QFile file(kept);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("mine");
        }
        ASSERT_TRUE(QFile::link(outside.path(), app + u'/' + folder));
        AppServices services(QUrl(QStringLiteral("http://127.0.0.1:9")));
        EXPECT_TRUE(QFile::exists(kept)) << folder.toStdString();
    }
}

TEST(AppServicesTest, ADictationWhoseTranscriptionFailsWaitsForTheRetryNotice) {
    AppDataSandbox sandbox;
    AppServices::Seams seams;
    auto microphone = std::make_unique<ManualAudioInput>();
    // Taken before the move: afterwards the services own the microphone, and this pointer is good
    // only as long as they keep it.
    ManualAudioInput* input = microphone.get();
    seams.audioInput = std::move(microphone);
    // Nothing answers there: the realtime road and its fallback both fail.
    AppServices services(QUrl(QStringLiteral("http://127.0.0.1:9")), std::move(seams));
    RealtimeVoiceCoordinator& voice = services.realtimeVoice();
    voice.start(QString());
    input->push(input->tone(0.5));
    voice.stop();
    using PhaseKind = VoiceRecorderStore::TranscribePhase::Kind;
    ASSERT_TRUE(waitUntil(
        [&] { return services.voiceRecorderStore().transcribePhase().kind == PhaseKind::failed; }));
    EXPECT_EQ(voice.phase(), RealtimeVoiceCoordinator::Phase::idle);
    // Copied out while the phase is still failed, because clearTranscription resets the phase that
    // carries the URL and the file is looked up once more after that.
    const QUrl kept = services.voiceRecorderStore().transcribePhase().audioURL;
    EXPECT_TRUE(QFile::exists(kept.toLocalFile()));
    // Dropping the notice drops the recording.
    services.voiceRecorderStore().clearTranscription();
    EXPECT_FALSE(QFile::exists(kept.toLocalFile()));
}

TEST(AppServicesTest, ADictationThatEndsAfterSignOutReachesNoAccount) {
    AppDataSandbox sandbox;
    // Declared before the backend, so it outlives the handler that waits on it. The guard below is
    // declared after the backend and is therefore destroyed first, which opens the gate before the
    // backend shuts down, even when an ASSERT leaves the test early.
    Gate transcription;
    FakeBackend backend;
    // Open whatever happens, so that the backend's thread can end.
    const std::unique_ptr<Gate, void (*)(Gate*)> opens(&transcription,
                                                       [](Gate* gate) { gate->open(); });
    backend.on("POST", "/api/voice/transcribe", [&transcription](const FakeBackend::Request&) {
        transcription.wait();
        return FakeBackend::Response::json(200, R"({"text":"two eggs and toast"})");
    });
    AppServices::Seams seams;
    auto microphone = std::make_unique<ManualAudioInput>();
    ManualAudioInput* input = microphone.get();
    seams.audioInput = std::move(microphone);
    // The realtime road fails: the recording is transcribed in one piece.
    seams.realtimeOrigin = QUrl(QStringLiteral("http://127.0.0.1:9"));
    AppServices services(backend.baseUrl(), std::move(seams));
    // Signs in by saving a session and bootstrapping from it, without a sign-in form. A failed
    // ASSERT in here returns from the lambda only, and the test carries on.
    const auto signIn = [&] {
        services.keychain().save(SessionPayload{QStringLiteral("tok"), QStringLiteral("u1"),
                                                std::nullopt, std::nullopt, std::nullopt});
        await(services.auth().bootstrap());
        ASSERT_TRUE(services.auth().state().is(AuthState::Case::signedIn));
    };
    RealtimeVoiceCoordinator& voice = services.realtimeVoice();
    QSignalSpy delivered(&voice, &RealtimeVoiceCoordinator::finalTextReady);

    // Listening when the account signs out: the dictation stops.
    signIn();
    voice.start(QString());
    input->push(input->tone(0.5));
    ASSERT_EQ(voice.phase(), RealtimeVoiceCoordinator::Phase::listening);
    await(services.auth().signOut());
    EXPECT_EQ(voice.phase(), RealtimeVoiceCoordinator::Phase::idle);

    // Its recording on the way to the backend: what comes back goes nowhere.
    signIn();
    voice.start(QString());
    input->push(input->tone(0.5));
    voice.stop();
    // The request must have reached the backend before the sign-out. Its handler is then blocked
    // on the gate, which puts the sign-out in the middle of the transcription.
    ASSERT_TRUE(waitUntil([&] {
        for (const FakeBackend::Request& request : backend.requests()) {
            if (request.path == "/api/voice/transcribe")
                return true;
        }
        return false;
    }));
    await(services.auth().signOut());
    EXPECT_EQ(voice.phase(), RealtimeVoiceCoordinator::Phase::idle);
    // Signed in again before the gate opens, so that the late text would find a session to land in
    // if it were not dropped.
    signIn();
    transcription.open();
    // Nothing announces that a text was dropped, so the answer gets 300 ms to arrive before the
    // checks for its absence.
    QTest::qWait(300);
    EXPECT_EQ(delivered.count(), 0);
    EXPECT_EQ(services.voiceRecorderStore().transcribePhase().kind,
              VoiceRecorderStore::TranscribePhase::Kind::idle);
    EXPECT_TRUE(QDir(VoiceFiles::recordingsDirectory()).entryList({"*.wav"}).isEmpty());
}

TEST(AppServicesTest, SigningOutForgetsTheScalesHeldInMemory) {
    AppDataSandbox sandbox;
    AppServices services(QUrl(QStringLiteral("http://127.0.0.1:9")));
    ScalesStore& scales = services.scaleScreens().scales();
    // Unreachable backend: the scale is kept on the device only.
    await(scales.createScale(XiaomiMibfsDriver(), QStringLiteral("Hall")));
    // Without this one scale in memory, the empty list after the sign-out would prove nothing.
    ASSERT_EQ(scales.scales().size(), 1);
    await(services.auth().signOut());
    EXPECT_TRUE(scales.scales().isEmpty());
}

} // namespace
