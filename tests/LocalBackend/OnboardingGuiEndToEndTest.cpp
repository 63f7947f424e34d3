// The onboarding funnel in the whole app against the stand-in backend: a new
// user's way from the welcome through the guest demo to the signed-in shell
// and its first tip, and a restart in the middle of the funnel.

#include "AppGuiFixture.h"
#include "day/views/UpNextEyebrow.h"
#include "onboarding/DemoModel.h"
#include "onboarding/OnboardingCoordinator.h"
#include "onboarding/views/CoachMarkOverlay.h"
#include "onboarding/views/DemoView.h"
#include "onboarding/views/OnboardingPrimaryButton.h"
#include "onboarding/views/QualifierView.h"
#include "onboarding/views/WeLivedThisView.h"
#include "platform/UserDefaults.h"

namespace {

// Drives the app's window with clicks and key presses, waiting for each screen before acting on
// it. The first test follows one user from the welcome to the signed-in shell, checking the stored
// onboarding state on the way. The other two drop the window and the services in mid-funnel and
// open the app again, so what they find afterwards must come from what was saved.
class OnboardingGuiEndToEndTest : public AppGuiFixture {
protected:
    // Looks up the current screen again on each poll. The cast gives null while a screen of
    // another type is showing, so the wait ends only on the wanted one. If it never comes the
    // result is null, which callers must check before using it.
    template <typename Screen>
    Screen* waitForScreen(const char* what) {
        Screen* screen = nullptr;
        expectSoon(
            [&] {
                OnboardingRootView* root = funnel();
                return root && (screen = qobject_cast<Screen*>(root->currentScreen()));
            },
            what);
        return screen;
    }

    // Types into the chat's own field and submits with Return, as a user would, for the demo's
    // chat and the shell's alike.
    void send(ChatView* chat, const QString& text) {
        QTest::keyClicks(chat->field(), text);
        QTest::keyClick(chat->field(), Qt::Key_Return);
    }
};

TEST_F(OnboardingGuiEndToEndTest, ANewUserTriesTheDemoSignsInAndGetsTheDayPlanTip) {
    openApp();
    auto* welcome = waitForScreen<WelcomeView>("the welcome screen");
    ASSERT_NE(welcome, nullptr);
    click(welcome->continueButton());

    // The demo greets the guest, and keeping a plan hands over to sign-in.
    auto* demo = waitForScreen<DemoView>("the guest demo");
    ASSERT_NE(demo, nullptr);
    // The demo's chat may not exist yet when the screen appears, so the pointer is tested before
    // its visibility.
    expectSoon([&] { return demo->chat() && demo->chat()->isVisible(); }, "the demo's chat");
    ASSERT_NE(demo->chat(), nullptr);
    ChatStreamingStore& guestChat = demo->model().chat();
    expectSoon(
        [&] {
            const QList<UIMessage> messages = guestChat.currentMessages();
            return !messages.isEmpty() && messages.first().parts.first().asText() &&
                   messages.first().parts.first().asText()->text == DemoModel::greeting;
        },
        "the demo's greeting");
    send(demo->chat()->chat(), QStringLiteral("commit plan"));
    ASSERT_NO_FATAL_FAILURE(signInByCode(QStringLiteral("newcomer@example.com")));

    auto* rationale = waitForScreen<NotificationsRationaleView>("the reminders question");
    ASSERT_NE(rationale, nullptr);
    // The sign-in forgot the earlier position; the move to the reminders
    // question is stored after that.
    const auto stored = OnboardingStateStore(services->defaults(), services->clock()).load();
    // Read through a new store object over the app's defaults, so this sees what was saved, not
    // what a screen holds in memory.
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->furthestStep, OnboardingStep::notificationsRationale);
    EXPECT_FALSE(stored->completed);
    click(rationale->notNowButton());
    // There is no wait here: completion has to be stored by the time the click returns.
    EXPECT_EQ(OnboardingStateStore(services->defaults(), services->clock()).load()->completed,
              true);
    expectSoon([&] { return window->contentModel().content() == ContentModel::Content::shell; },
               "the signed-in shell");

    // The first logged meal brings the tip over the day's up-next card.
    ChatView* chat = nullptr;
    expectSoon(
        [&] {
            chat = visibleChild<ChatView>(window);
            if (!chat)
                return false;
            // The message is sent only once the current date is hydrated and no hydration is
            // running. The view is found before that, so the null check below proves only that a
            // chat is visible, not that it is ready.
            const ChatStreamingStore& store = chat->model().chat();
            return !store.isHydrating() && store.hydratedDates().contains(store.currentDate());
        },
        "the shell's chat");
    ASSERT_NE(chat, nullptr);
    send(chat, QStringLiteral("log 2 eggs"));
    CoachMarkOverlay* tip = nullptr;
    // The lookup is repeated and assigned inside the condition, so the pointer kept is the one
    // that ended the wait.
    expectSoon([&] { return (tip = visibleChild<CoachMarkOverlay>(window)) != nullptr; },
               "the day-plan tip");
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(tip->fields().title, QStringLiteral("Your day plan"));
    // It points at the up-next card's eyebrow, which is not squeezed away.
    auto* eyebrow = visibleChild<UpNextEyebrow>(window);
    ASSERT_NE(eyebrow, nullptr);
    expectSoon([&] { return tip->fields().targetFrame.height() == eyebrow->height(); },
               "the tip over the eyebrow");
    // Equal heights alone would also hold for a collapsed eyebrow, as 0 equals 0, so the height
    // must be positive as well.
    EXPECT_GT(eyebrow->height(), 0);
    click(tip->ctaButton());
    // Searches the window afresh instead of asking the old tip pointer, which may no longer be
    // valid once the overlay is dismissed.
    expectSoon([&] { return visibleChild<CoachMarkOverlay>(window) == nullptr; },
               "the tip dismissed");
}

TEST_F(OnboardingGuiEndToEndTest, ARestartInTheMiddleOfTheFunnelResumesWhereItLeft) {
    openApp();
    auto* welcome = waitForScreen<WelcomeView>("the welcome screen");
    ASSERT_NE(welcome, nullptr);
    click(welcome->continueButton());
    auto* demo = waitForScreen<DemoView>("the guest demo");
    ASSERT_NE(demo, nullptr);
    // Skipping the demo leads on to the story without signing in, so this restart happens while
    // the user is still a guest.
    click(demo->skipButton());
    auto* story = waitForScreen<WeLivedThisView>("the story");
    ASSERT_NE(story, nullptr);
    click(story->continueButton());
    ASSERT_NE(waitForScreen<QualifierView>("the qualifier"), nullptr);

    // The window is torn down while the services still exist. Screen pointers taken before this
    // belong to the old window and must not be used again.
    ownedWindow.reset();
    services.reset();
    openApp();
    auto* qualifier = waitForScreen<QualifierView>("the qualifier after the restart");
    ASSERT_NE(qualifier, nullptr);
    // This button belongs to a view built after the restart, so its highlight cannot be left over
    // from the earlier screen.
    EXPECT_TRUE(qualifier->acceptButton()->preHighlight()) << "the story was seen before";
}

TEST_F(OnboardingGuiEndToEndTest, ARestartOnTheRemindersQuestionComesBackToIt) {
    openApp();
    auto* welcome = waitForScreen<WelcomeView>("the welcome screen");
    ASSERT_NE(welcome, nullptr);
    // The sign-in link leads past the demo, straight to the code entry.
    click(welcome->signInLink());
    ASSERT_NO_FATAL_FAILURE(signInByCode(QStringLiteral("quitter@example.com")));
    ASSERT_NE(waitForScreen<NotificationsRationaleView>("the reminders question"), nullptr);

    // Quit on the question, open the app again.
    ownedWindow.reset();
    services.reset();
    openApp();
    auto* rationale = waitForScreen<NotificationsRationaleView>("the question after the restart");
    ASSERT_NE(rationale, nullptr);
    click(rationale->notNowButton());
    // No code is entered after the restart, so reaching the shell also shows that the sign-in
    // outlived it.
    expectSoon([&] { return window->contentModel().content() == ContentModel::Content::shell; },
               "the signed-in shell");
}

} // namespace
