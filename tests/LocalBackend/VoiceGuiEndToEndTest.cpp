// Dictation in the running app: the composer's microphone streams a WAV file
// played as the microphone to the stand-in's realtime socket, shows the words
// as they come, and keeps the tidied text when stopped; with the realtime road
// off, the recording is uploaded and transcribed instead.

#include "AppGuiFixture.h"
#include "support/Snapshot.h"
#include "voice/RealtimeVoiceCoordinator.h"
#include "voice/WavFileAudioInput.h"
#include "voice/WavWriter.h"
#include "voice/views/RealtimeMicIndicator.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace {

class VoiceGuiEndToEndTest : public AppGuiFixture {
protected:
    // Three and a half seconds of a 48 kHz tone, as a microphone would give:
    // the stand-in says a word for each whole second it has heard, so the
    // half second spare lets the third word come without waiting on the very
    // last samples, which the capture may still hold when the file ends.
    QString writeFixture() {
        const QString path = sandbox.path(QStringLiteral("tone.wav"));
        WavWriter writer;
        EXPECT_TRUE(writer.open(path, 48000));
        std::vector<int16_t> samples(48000 * 7 / 2);
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] = int16_t(6000 * std::sin(double(i) * 2 * M_PI * 440 / 48000));
        writer.write(samples.data(), samples.size());
        writer.close();
        return path;
    }

    void turnRealtimeOff() {
        QFile file(QDir(backend.dataDir()).filePath(QStringLiteral("settings.json")));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        QJsonObject settings = QJsonDocument::fromJson(file.readAll()).object();
        file.close();
        settings.insert(QStringLiteral("realtimeFails"), true);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QJsonDocument(settings).toJson());
        file.close();
        backend.restart();
    }

    void openWithMicrophone(QSize size = {1400, 900}) {
        AppServices::Seams seams;
        seams.audioInput = std::make_unique<WavFileAudioInput>(writeFixture());
        seams.realtimeOrigin = QUrl(backend.server().realtimeOrigin());
        services = std::make_unique<AppServices>(backend.origin(), std::move(seams));
        showWindow(size);
    }

    // The window as a picture, for review, when snapshots are asked for.
    void snapshot(const QString& name) {
        if (Snapshot::enabled())
            window->grab().save(
                QDir(Snapshot::directory()).filePath(name + QStringLiteral(".png")));
    }

    ChatView* waitForChat() {
        ChatView* chat = nullptr;
        expectSoon(
            [&] {
                chat = visibleChild<ChatView>(window);
                if (!chat)
                    return false;
                const ChatStreamingStore& store = chat->model().chat();
                return !store.isHydrating() && store.hydratedDates().contains(store.currentDate());
            },
            "the chat and today's messages");
        return chat;
    }

    QAbstractButton* namedButton(QWidget* root, const QString& name) {
        return visibleChild<QAbstractButton>(
            root, [&](QAbstractButton* button) { return button->accessibleName() == name; });
    }
};

TEST_F(VoiceGuiEndToEndTest, DictateLiveStopAndSendTheTidiedText) {
    openWithMicrophone();
    ASSERT_NO_FATAL_FAILURE(signIn(QStringLiteral("voice@example.com")));
    ChatView* chat = waitForChat();
    ASSERT_NE(chat, nullptr);

    click(namedButton(chat, QStringLiteral("Start voice recording")));
    // A word for each second of audio, shown in the composer as it comes (a
    // busy machine may show the first two at once).
    expectSoon(
        [&] {
            const QString live = chat->field()->toPlainText();
            return !live.isEmpty() && live != QStringLiteral("log 2 eggs") &&
                   QStringLiteral("log 2 eggs").startsWith(live);
        },
        "the first live words");
    expectSoon([&] { return chat->field()->toPlainText() == QStringLiteral("log 2 eggs"); },
               "every live word");
    snapshot(QStringLiteral("VoiceGui-listening-wide"));
    // The chat is in sight beside the day: no floating indicator.
    EXPECT_EQ(visibleAnywhere<RealtimeMicIndicator>(), nullptr);
    click(namedButton(chat, QStringLiteral("Stop and keep")));
    expectSoon([&] { return chat->field()->toPlainText() == QStringLiteral("Log 2 eggs."); },
               "the tidied final text");
    EXPECT_EQ(services->realtimeVoice().phase(), RealtimeVoiceCoordinator::Phase::idle);

    QTest::keyClick(chat->field(), Qt::Key_Return);
    ChatStreamingStore& store = chat->model().chat();
    expectSoon(
        [&] {
            for (const UIMessage& message : store.currentMessages())
                for (const UIMessage::Part& part : message.parts)
                    if (const auto* tool = part.asTool();
                        tool && tool->name == QStringLiteral("addMealEntries") && tool->output)
                        return true;
            return false;
        },
        "the logged entries");
}

TEST_F(VoiceGuiEndToEndTest, WithoutTheRealtimeRoadTheUploadedRecordingIsTranscribed) {
    ASSERT_NO_FATAL_FAILURE(turnRealtimeOff());
    openWithMicrophone();
    ASSERT_NO_FATAL_FAILURE(signIn(QStringLiteral("batch@example.com")));
    ChatView* chat = waitForChat();
    ASSERT_NE(chat, nullptr);

    click(namedButton(chat, QStringLiteral("Start voice recording")));
    expectSoon([&] { return namedButton(chat, QStringLiteral("Stop and keep")) != nullptr; },
               "the listening strip");
    QTest::qWait(1500);
    EXPECT_TRUE(chat->field()->toPlainText().isEmpty());
    click(namedButton(chat, QStringLiteral("Stop and keep")));
    expectSoon([&] { return chat->field()->toPlainText() == QStringLiteral("log 2 eggs"); },
               "the uploaded recording's transcript");
}

TEST_F(VoiceGuiEndToEndTest, TheMicrophoneIndicatorBringsAHiddenChatBack) {
    // Taller than wide: the chat is a sheet over the day.
    openWithMicrophone({600, 800});
    ASSERT_NO_FATAL_FAILURE(signIn(QStringLiteral("narrow@example.com")));
    AppStore& app = services->appStore();
    app.setChatSheetOpen(true);
    ChatView* chat = waitForChat();
    ASSERT_NE(chat, nullptr);
    click(namedButton(chat, QStringLiteral("Start voice recording")));
    expectSoon([&] { return !chat->field()->toPlainText().isEmpty(); }, "a live word");

    app.setChatSheetOpen(false);
    RealtimeMicIndicator* indicator = nullptr;
    expectSoon([&] { return (indicator = visibleAnywhere<RealtimeMicIndicator>()) != nullptr; },
               "the floating microphone indicator");
    ASSERT_NE(indicator, nullptr);
    snapshot(QStringLiteral("VoiceGui-indicator-narrow"));
    QTest::mouseClick(indicator, Qt::LeftButton, {}, indicator->rect().center());
    EXPECT_TRUE(app.chatSheetOpen());
    expectSoon([&] { return visibleAnywhere<RealtimeMicIndicator>() == nullptr; },
               "the indicator gone with the chat in sight");
    click(namedButton(chat, QStringLiteral("Discard recording")));
    EXPECT_EQ(services->realtimeVoice().phase(), RealtimeVoiceCoordinator::Phase::idle);
}

} // namespace
