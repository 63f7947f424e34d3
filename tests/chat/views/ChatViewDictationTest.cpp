/*
 * Drives the chat screen through the states of a faked voice service and checks which composer the
 * user sees in each. The tests set phases, text or a denied microphone on the fixture's voice
 * object, and the view follows through its model. Since that object outlives the views, each block
 * puts back what it changed before the next view is built. Pictures are taken in both colour
 * schemes, and a separate test follows the Escape key.
 */
#include "chat/ChatScreenWorld.h"
#include "chat/views/ChatView.h"
#include "chat/views/MicPermissionDeniedBar.h"
#include "chat/views/PasteableComposerField.h"
#include "chat/views/RecordingComposerBar.h"
#include "support/Snapshot.h"

#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// The composer's dictation as the screen shows it: the microphone banner, the
// live text of realtime dictation and the push-to-talk bar in place of the
// field.
class ChatViewDictationTest : public ChatScreenWorld {
protected:
    std::unique_ptr<ChatView> makeView() {
        return std::make_unique<ChatView>(
            std::make_unique<ChatScreenModel>(screenServices(), ChatScreenModel::Options{}));
    }

    template <typename T>
    static T* visible(QWidget* root) {
        // isVisibleTo() tells whether the child would show if root were shown, so it also works
        // before the window is up. The first match wins; null means that there is none or that
        // each one is hidden.
        for (T* child : root->findChildren<T*>())
            if (child->isVisibleTo(root))
                return child;
        return nullptr;
    }

    static QToolButton* button(QWidget* root, const QString& name) {
        // Buttons are found by their exact accessible name, so a changed name makes this return
        // null and the caller's assertion fail.
        for (QToolButton* child : root->findChildren<QToolButton*>())
            if (child->isVisibleTo(root) && child->accessibleName() == name)
                return child;
        return nullptr;
    }
};

TEST_F(ChatViewDictationTest, EachDictationStateShowsItsComposer) {
    // Keeps the event loop turning for 300 ms, so that layout and entry motion can finish before
    // the picture is taken.
    const auto settle = [](QWidget*) { QTest::qWait(300); };
    for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        {
            // Without a microphone the button brings the banner, not a start.
            voice.micDenied = true;
            auto view = makeView();
            view->resize(420, 520);
            view->show();
            QToolButton* mic = button(view.get(), QStringLiteral("Start voice recording"));
            ASSERT_NE(mic, nullptr);
            QTest::mouseClick(mic, Qt::LeftButton);
            EXPECT_NE(visible<MicPermissionDeniedBar>(view.get()), nullptr);
            // An empty list shows that the click never got as far as starting a recording.
            EXPECT_TRUE(voice.startedWith.isEmpty());
            Snapshot::render(view.get(), {420, 520}, scheme,
                             QStringLiteral("ChatView-microphone-needed"), settle);
            voice.micDenied = false;
        }
        {
            auto view = makeView();
            // The live text carries the whole draft. It replaces Buy rather than following it,
            // which would give BuyBuy two eggs.
            view->model().composer().setDraft(QStringLiteral("Buy"));
            voice.setRealtimePhase(ChatVoice::RealtimePhase::listening);
            voice.setLiveText(QStringLiteral("Buy two eggs"));
            EXPECT_EQ(view->model().composer().draft(), QStringLiteral("Buy two eggs"));
            Snapshot::render(view.get(), {420, 520}, scheme, QStringLiteral("ChatView-listening"),
                             settle);
            // Without this reset the next view, and the second colour scheme, would begin in the
            // listening state with old text.
            voice.setRealtimePhase(ChatVoice::RealtimePhase::idle);
            voice.setLiveText(QString());
        }
        {
            auto view = makeView();
            voice.setRecorderState(ChatVoice::RecorderState::recording);
            view->resize(420, 520);
            view->show();
            EXPECT_NE(visible<RecordingComposerBar>(view.get()), nullptr);
            // The field is hidden rather than removed: field() still returns it while the
            // recording bar takes its place.
            EXPECT_FALSE(view->field()->isVisibleTo(view.get()));
            Snapshot::render(view.get(), {420, 520}, scheme, QStringLiteral("ChatView-recording"),
                             settle);
            voice.setRecorderState(ChatVoice::RecorderState::idle);
        }
    }
}

TEST_F(ChatViewDictationTest, EscapeDismissesTheRetryNoticeAndItsRecording) {
    auto view = makeView();
    view->resize(420, 520);
    view->show();
    view->activateWindow();
    // Focus takes effect only in an active window, so the test stops here if the window system
    // does not activate it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    view->field()->setFocus();
    voice.setTranscribePhase(ChatVoice::TranscribePhase::failed);
    ASSERT_TRUE(view->model().notices().transcribeRetryVisible());
    // The key goes to the field, yet it closes the notice and clears the failed transcription in
    // one step. The count of calls shows that the second press no longer reaches the voice
    // service.
    QTest::keyClick(view->field(), Qt::Key_Escape);
    EXPECT_FALSE(view->model().notices().transcribeRetryVisible());
    EXPECT_EQ(voice.clearTranscriptionCalls, 1);
    // Nothing left to dismiss: Escape is the holder's again.
    QTest::keyClick(view->field(), Qt::Key_Escape);
    EXPECT_EQ(voice.clearTranscriptionCalls, 1);
}

} // namespace
