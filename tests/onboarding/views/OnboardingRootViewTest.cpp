/*
 * Runs the whole onboarding funnel through its root view, with the app's real services talking to
 * a fake backend. A click on a screen or a change of the sign-in state moves the coordinator, the
 * root replaces its screen to match, and the coordinator saves the step to the settings. The tests
 * therefore look at three places: the coordinator's step, the screen now shown and the stored
 * record. Screens change with an animation, so a test settles the root before it takes the next
 * screen. The last test shows the story view alone, without the funnel.
 */
#include "onboarding/views/OnboardingRootView.h"

#include "app/AppServices.h"
#include "auth/AuthCoordinator.h"
#include "chat/ChatStreamingStore.h"
#include "chat/UIMessage.h"
#include "chat/views/ChatView.h"
#include "chat/views/PasteableComposerField.h"
#include "chat/views/StandaloneChatView.h"
#include "net/KeychainStore.h"
#include "net/SessionPayload.h"
#include "onboarding/DemoModel.h"
#include "onboarding/OnboardingCoordinator.h"
#include "onboarding/OnboardingScreens.h"
#include "onboarding/views/DemoView.h"
#include "onboarding/views/NotificationsRationaleView.h"
#include "onboarding/views/OnboardingPrimaryButton.h"
#include "onboarding/views/QualifierView.h"
#include "onboarding/views/WeLivedThisView.h"
#include "onboarding/views/WelcomeView.h"
#include "platform/UserDefaults.h"
#include "support/AppDataSandbox.h"
#include "support/Await.h"
#include "support/FakeBackend.h"
#include "support/QtPrinters.h"
#include "support/Snapshot.h"

#include <QAbstractButton>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using Step = OnboardingStep;

// The funnel's root as the window hosts it, over the app's services and the
// fake backend; the sign-in step shows a stand-in screen.
class OnboardingRootViewTest : public ::testing::Test {
protected:
    // The services already exist when this runs, since they are a member of the fixture. The
    // answers need to be in place before a test reaches the demo, whose chat signs in as a guest
    // and asks for threads and the day's state.
    void SetUp() override {
        backend.on("POST", "/api/auth/guest-session",
                   FakeBackend::Response::json(200,
                                               R"({"sessionId":"g-1","bearerToken":"guest-tok",)"
                                               R"("expiresAt":"2099-01-01T00:00:00Z"})"));
        backend.on("GET", "/api/chat/threads",
                   FakeBackend::Response::json(200, R"({"threads":[]})"));
        backend.on("GET", "/api/chat/day-state", FakeBackend::Response::json(200, "{}"));
    }

    OnboardingCoordinator& funnel() { return services->onboarding(); }

    // Showing the root has effects of its own: it starts the funnel over when it stands at
    // finished. A test that needs a certain state at showing has to prepare it before this call.
    std::unique_ptr<OnboardingRootView> makeRoot() {
        auto root = std::make_unique<OnboardingRootView>(
            services->onboardingScreens().root(), [](QWidget* parent) {
                // The root takes the sign-in screen from this factory. A plain widget has no class
                // to cast to, so it is recognised by its object name.
                auto* signIn = new QWidget(parent);
                signIn->setObjectName(QStringLiteral("SignInStandIn"));
                return signIn;
            });
        root->setAttribute(Qt::WA_DontShowOnScreen);
        root->resize(420, 760);
        root->show();
        return root;
    }

    // Ends a running transition first, so that the current screen is the one that stays. Gives
    // null when the screen is of another class, which is how the tests find out that the funnel
    // went elsewhere.
    template <typename Screen>
    Screen* screen(OnboardingRootView& root) {
        root.settle();
        return qobject_cast<Screen*>(root.currentScreen());
    }

    void click(QAbstractButton* button) {
        // An ASSERT in a helper leaves the helper, not the test, so the test goes on after a null
        // button with the failure recorded.
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    }

    // Read from the settings on every call, so it shows what has been saved so far and not what
    // the coordinator holds in memory.
    QJsonObject stored() {
        return QJsonDocument::fromJson(
                   services->defaults().dataValue(OnboardingStateStore::key).value_or(""))
            .object();
    }

    // Members are built in this order: the sandbox is in place before the services start, and the
    // backend can give its address to them. On the way out the services go first, while both are
    // still there.
    AppDataSandbox sandbox;
    FakeBackend backend;
    std::unique_ptr<AppServices> services = std::make_unique<AppServices>(backend.baseUrl());
};

TEST_F(OnboardingRootViewTest, EachStepShowsItsScreenAndItsActionsMoveTheFunnel) {
    auto root = makeRoot();
    WelcomeView* welcome = screen<WelcomeView>(*root);
    ASSERT_NE(welcome, nullptr);
    click(welcome->continueButton());
    EXPECT_EQ(funnel().step(), Step::demo);
    // The move starts a transition at once, unless the system asks for reduced motion; then the
    // screen changes without one.
    EXPECT_TRUE(root->isAnimating() || Appearance::current().reduceMotion());

    auto* demo = screen<DemoView>(*root);
    ASSERT_NE(demo, nullptr);
    click(demo->skipButton());
    EXPECT_EQ(funnel().step(), Step::weLivedThis);

    auto* story = screen<WeLivedThisView>(*root);
    ASSERT_NE(story, nullptr);
    EXPECT_TRUE(funnel().weLivedThisSeen()) << "showing the story marks it seen";
    // The app brings no testimonials of its own, so the story appears without that section.
    EXPECT_FALSE(story->showsTestimonials());
    click(story->continueButton());

    auto* qualifier = screen<QualifierView>(*root);
    ASSERT_NE(qualifier, nullptr);
    // Accepting is highlighted on the first way through, and the check after the reset below
    // expects the opposite.
    EXPECT_TRUE(qualifier->acceptButton()->preHighlight());
    click(qualifier->rejectButton());
    EXPECT_EQ(funnel().step(), Step::qualifierRejected);
    EXPECT_EQ(stored().value(QStringLiteral("qualifierResult")).toString(), "rejected");
    EXPECT_EQ(stored().value(QStringLiteral("furthestStep")).toString(), "qualifierRejected");

    auto* goodbye = screen<QualifierGoodbyeView>(*root);
    ASSERT_NE(goodbye, nullptr);
    click(goodbye->backButton());
    EXPECT_EQ(funnel().step(), Step::welcome);
    // The way back from the goodbye is a reset and not a plain move: it counts as backward and
    // drops the stored rejection.
    EXPECT_FALSE(funnel().isMovingForward());
    EXPECT_FALSE(stored().contains(QStringLiteral("qualifierResult")));

    // After the reset the qualifier is no longer pre-highlighted.
    funnel().goTo(Step::qualifier);
    // The earlier pointer belongs to the previous visit; each visit needs the screen to be fetched
    // again.
    qualifier = screen<QualifierView>(*root);
    ASSERT_NE(qualifier, nullptr);
    EXPECT_FALSE(qualifier->acceptButton()->preHighlight());
    click(qualifier->acceptButton());
    EXPECT_EQ(funnel().step(), Step::signIn);
    root->settle();
    EXPECT_EQ(root->currentScreen()->objectName(), QStringLiteral("SignInStandIn"));
}

TEST_F(OnboardingRootViewTest, ActionsOfAScreenBeingLeftMoveTheFunnelOnlyOnce) {
    auto root = makeRoot();
    WelcomeView* welcome = screen<WelcomeView>(*root);
    ASSERT_NE(welcome, nullptr);
    // A double tap: the second arrives while the welcome slides out.
    welcome->continueButton()->click();
    welcome->continueButton()->click();
    // Had both clicks counted, the funnel would stand at weLivedThis, one step past the demo.
    EXPECT_EQ(funnel().step(), Step::demo);

    // Two escalations of one demo (its stream and its history refused).
    auto* demo = screen<DemoView>(*root);
    ASSERT_NE(demo, nullptr);
    ChatStreamingStore& chat = demo->model().chat();
    const QString today = chat.currentDate();
    // This refusal alone already moves the funnel to the story. The next one comes from the same
    // demo while it is being left, and must not push on to the qualifier.
    chat.setStreamErrorByDate({{today, ChatStreamError::unauthorized()}});
    chat.setHydrationErrorByDate({{today, ChatStreamError::unauthorized()}});
    EXPECT_EQ(funnel().step(), Step::weLivedThis);
}

TEST_F(OnboardingRootViewTest, SignInMovesTheFunnelOnOnlyFromTheSignInStep) {
    auto root = makeRoot();
    funnel().goTo(Step::signIn);
    // A stored session is enough to be signed in: bootstrap reads it from the keychain, so no
    // sign-in request to the backend is involved.
    services->keychain().save(SessionPayload{QStringLiteral("tok"), QStringLiteral("u1"),
                                             std::nullopt, std::nullopt, std::nullopt});
    await(services->auth().bootstrap());
    // The funnel answers the signed-in state once the sign-in has ended.
    EXPECT_TRUE(waitUntil([&] { return funnel().step() == Step::notificationsRationale; }));
    EXPECT_EQ(stored().value(QStringLiteral("furthestStep")).toString(), "notificationsRationale");
    auto* rationale = screen<NotificationsRationaleView>(*root);
    ASSERT_NE(rationale, nullptr);
    click(rationale->notNowButton());
    EXPECT_EQ(funnel().step(), Step::finished);
    // Declining the reminders finishes the funnel just as accepting would, and it is this flag
    // that makes a later start resume at finished.
    EXPECT_TRUE(stored().value(QStringLiteral("completed")).toBool());
}

TEST_F(OnboardingRootViewTest, TheMoveToTheRemindersOutlivesTheSignInsForgetting) {
    FakeBackend::Response signedIn =
        FakeBackend::Response::json(200, R"({"user":{"id":"u1","email":"a@b.c"}})");
    // The session token comes in this header and not in the JSON body.
    signedIn.headers.emplace_back("set-auth-token", "tok-2");
    backend.on("POST", "/api/auth/native-verify-magic-link", signedIn);
    backend.on("POST", "/api/auth/native-send-magic-link", FakeBackend::Response::json(200, "{}"));
    auto root = makeRoot();
    funnel().goTo(Step::signIn);
    // The link is sent before it is verified, as in a real sign-in, and both calls are awaited so
    // that the second starts from the state the first left.
    await(services->auth().sendMagicLink(QStringLiteral("a@b.c")));
    await(services->auth().verifyMagicLink(QStringLiteral("t2")));
    ASSERT_TRUE(waitUntil([&] { return funnel().step() == Step::notificationsRationale; }));
    // A restart now comes back to the reminders question, not to the welcome.
    const auto kept = OnboardingStateStore(services->defaults(), services->clock()).load();
    ASSERT_TRUE(kept.has_value());
    EXPECT_EQ(kept->furthestStep, Step::notificationsRationale);
}

TEST_F(OnboardingRootViewTest, ReachingSignInWhileSignedInGoesOnToTheReminders) {
    services->keychain().save(SessionPayload{QStringLiteral("tok"), QStringLiteral("u1"),
                                             std::nullopt, std::nullopt, std::nullopt});
    // Signs in before the root exists, so the root gets no change of state to react to later and
    // has to look at the state when the sign-in step is reached.
    await(services->auth().bootstrap());
    auto root = makeRoot();
    // Signed in on the welcome (a link opened earlier): the funnel stays.
    EXPECT_EQ(funnel().step(), Step::welcome);
    click(screen<WelcomeView>(*root)->signInLink());
    // Checked right after the click, without waiting: the funnel passes through signIn and on to
    // the reminders within the same call.
    EXPECT_EQ(funnel().step(), Step::notificationsRationale);
    EXPECT_NE(screen<NotificationsRationaleView>(*root), nullptr);
}

TEST_F(OnboardingRootViewTest, ShownAgainAtFinishedTheFunnelStartsOver) {
    // Finishes before the root is made, so its first showing already meets a completed funnel.
    funnel().finish();
    auto root = makeRoot();
    EXPECT_EQ(funnel().step(), Step::welcome);
    EXPECT_FALSE(funnel().isMovingForward()) << "the welcome comes in from the leading edge";
    EXPECT_NE(screen<WelcomeView>(*root), nullptr);
    EXPECT_EQ(stored().value(QStringLiteral("furthestStep")).toString(), "welcome");
    EXPECT_FALSE(stored().value(QStringLiteral("completed")).toBool());

    funnel().finish();
    // Hiding and showing the same root has to start over too, not just building a new one.
    root->hide();
    root->show();
    EXPECT_EQ(funnel().step(), Step::welcome);
}

TEST_F(OnboardingRootViewTest, EveryVisitOfTheDemoGetsNewStores) {
    auto root = makeRoot();
    funnel().goTo(Step::demo);
    auto* first = screen<DemoView>(*root);
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(waitUntil([&] { return first->chat() != nullptr; }));
    // A QPointer turns null when its object is destroyed, which lets the test watch the first
    // visit's store go away after the demo is left.
    QPointer<ChatStreamingStore> firstChat = &first->model().chat();
    // The first visit's chat holds its greeting and a message of the guest's.
    ASSERT_TRUE(waitUntil([&] { return firstChat->currentMessages().size() == 1; }));
    // Adds a second message that the next visit could not produce by itself. With the greeting
    // alone, a store that was kept would look the same as a new one.
    firstChat->appendMessage({QStringLiteral("u1"),
                              UIMessage::Role::user,
                              {UIMessage::Part::text(QStringLiteral("t"), QStringLiteral("eggs"))}},
                             firstChat->currentDate());
    ASSERT_EQ(firstChat->currentMessages().size(), 2);
    // Leaves the demo for the welcome and returns by advance, which makes this a second visit
    // within the same root.
    funnel().resetToWelcome();
    funnel().advance();
    auto* second = screen<DemoView>(*root);
    ASSERT_NE(second, nullptr);
    // The old store may live a little longer than its screen, so its end is waited for and not
    // expected at once.
    ASSERT_TRUE(waitUntil([&] { return firstChat.isNull(); }));
    // The second visit's store starts over: its own greeting and nothing of the first.
    ASSERT_TRUE(waitUntil([&] { return second->chat() != nullptr; }));
    ASSERT_TRUE(waitUntil([&] { return !second->model().chat().currentMessages().isEmpty(); }));
    const QList<UIMessage> messages = second->model().chat().currentMessages();
    // A kept store would hold two messages here, the greeting and the eggs; a fresh one holds just
    // its greeting, written by the assistant.
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0].role, UIMessage::Role::assistant);
}

// The demo is a chat the user can type into at once: its composer has the
// keyboard when the chat comes.
TEST_F(OnboardingRootViewTest, TheDemosComposerHasTheKeyboardOnArrival) {
    auto root = makeRoot();
    funnel().goTo(Step::demo);
    auto* demo = screen<DemoView>(*root);
    ASSERT_NE(demo, nullptr);
    // The chat arrives some time after the demo's screen, so both its existence and its visibility
    // are waited for before the field is fetched.
    ASSERT_TRUE(waitUntil([&] { return demo->chat() != nullptr && demo->chat()->isVisible(); }));
    PasteableComposerField* field = demo->chat()->chat()->field();
    ASSERT_NE(field, nullptr);
    // focusWidget names the child that holds the focus within its window, and it does so even when
    // the window is not active. hasFocus would also need an active window, which a window kept off
    // the screen may never be.
    EXPECT_EQ(root->window()->focusWidget(), field);
}

TEST_F(OnboardingRootViewTest, Snapshots) {
    struct Shot {
        const char* name;
        Step step;
        QSize size;
        // Compared with the class name, so that a picture of the wrong screen fails here instead
        // of becoming a new reference.
        const char* screen; // the screen the step shows
        QStringList shows;  // texts of that screen
    };
    const Shot shots[] = {
        {"WelcomeView-compact",
         Step::welcome,
         {420, 760},
         "WelcomeView",
         {"Hit your macros within 5g.", "Try the planner"}},
        {"WelcomeView-regular",
         Step::welcome,
         {900, 700},
         "WelcomeView",
         {"Hit your macros within 5g.", "Try the planner"}},
        {"DemoView", Step::demo, {420, 760}, "DemoView", {"Skip"}},
        {"WeLivedThisView",
         Step::weLivedThis,
         {420, 760},
         "WeLivedThisView",
         {"WHY WE BUILT THIS", "I'm a father of three.", "Founder"}},
        {"QualifierView",
         Step::qualifier,
         {420, 760},
         "QualifierView",
         {"This app is for people who", "Use a kitchen scale", "This is not for people who"}},
        {"QualifierGoodbyeView",
         Step::qualifierRejected,
         {420, 760},
         "QualifierGoodbyeView",
         {"Thanks for trying us.", "Back to start"}},
        {"NotificationsRationaleView",
         Step::notificationsRationale,
         {420, 760},
         "NotificationsRationaleView",
         {"STAY ON TRACK", "Turn on reminders", "Not now"}},
    };
    for (const Shot& shot : shots) {
        for (ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
            // The step is set before the root is built, so the root opens directly on that screen
            // and no transition from another one gets into the picture.
            funnel().goTo(shot.step);
            // The sign-in factory is left empty, which works because no shot stands at signIn. A
            // shot of that step would need a factory as in makeRoot.
            OnboardingRootView root(services->onboardingScreens().root(), {});
            const QImage image = Snapshot::render(
                &root, shot.size, scheme, QString::fromLatin1(shot.name), [](QWidget* widget) {
                    auto* host = static_cast<OnboardingRootView*>(widget);
                    // The demo is empty until its chat has come, so the picture has to wait for
                    // it; the other screens skip this.
                    if (auto* demo = qobject_cast<DemoView*>(host->currentScreen()))
                        waitUntil([&] { return demo->chat() != nullptr; });
                    host->settle();
                    // A short run of the event loop lets pending layout and painting settle before
                    // the picture is taken.
                    QTest::qWait(20);
                });
            ASSERT_NE(root.currentScreen(), nullptr) << shot.name;
            EXPECT_STREQ(root.currentScreen()->metaObject()->className(), shot.screen);
            expectShows(image, root.currentScreen(), shot.shows, QString::fromLatin1(shot.name));
        }
    }
}

} // namespace

namespace {

TEST(WeLivedThisViewTest, TestimonialsShowInOrderAndEachShowingReportsTheScreenSeen) {
    int seen = 0;
    // The two testimonials cover the gaps a card must bear: an image name that leads to no image,
    // and a missing name and image. Both still need a card, in the order given.
    WeLivedThisView story({{{QUuid::createUuid(), QStringLiteral("Mara"), QStringLiteral("Lyon"),
                             QStringLiteral("First quote"), QStringLiteral("no-such-image")},
                            {QUuid::createUuid(), QString(), QStringLiteral("Oslo"),
                             QStringLiteral("Second quote"), QString()}},
                           WeLivedThisView::founderStory()});
    // Connected before show(), because the first report comes with the first showing.
    QObject::connect(&story, &WeLivedThisView::seen, [&] { ++seen; });
    story.setAttribute(Qt::WA_DontShowOnScreen);
    story.resize(420, 760);
    story.show();
    EXPECT_TRUE(story.showsTestimonials());
    QStringList cards;
    for (QWidget* card : story.findChildren<QWidget*>(QStringLiteral("TestimonialCard")))
        cards.append(card->accessibleName());
    // Guards the two index accesses below.
    ASSERT_EQ(cards.size(), 2);
    EXPECT_TRUE(cards[0].startsWith(QStringLiteral("First quote")));
    EXPECT_TRUE(cards[1].startsWith(QStringLiteral("Second quote")));
    auto* strip = story.findChild<QWidget*>(QStringLiteral("TransformationStrip"));
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(strip->accessibleName(),
              QStringLiteral("Founder's personal transformation, Week 0, 6 weeks, 3 months"));
    // The story is signed by the founder's role, with no name the app would invent.
    auto* caption = story.findChild<QLabel*>(QStringLiteral("FounderCaption"));
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(caption->text(), QStringLiteral("Founder"));
    // The view reports each showing and does not remember that it has reported before: one from
    // the first show() and one from this, hence 2.
    story.hide();
    story.show();
    EXPECT_EQ(seen, 2);

    // No photos ship with the app: each stage is the same pale accent tile,
    // one colour from top to bottom, with no figure drawn in it.
    const QImage shown = story.grab().toImage();
    const QList<QWidget*> photos = strip->findChildren<QWidget*>(QStringLiteral("StagePhoto"));
    ASSERT_EQ(photos.size(), 3);
    // Takes a point as fractions of the photo's width and height, and maps it into the story's
    // coordinates, because the grabbed picture covers the whole view.
    const auto pixel = [&](QWidget* photo, double x, double y) {
        const QPoint at =
            photo->mapTo(&story, QPoint(int(photo->width() * x), int(photo->height() * y)));
        return shown.pixelColor(at);
    };
    const QColor tile = pixel(photos[0], 0.5, 0.5);
    // Blue above red tells the pale accent from a grey or white area, where the two would be
    // equal; otherwise an empty background would pass the comparisons below.
    EXPECT_GT(tile.blue(), tile.red());
    for (QWidget* photo : photos) {
        // The points lie near the top, in the middle, near the bottom and off to the left. A
        // gradient would differ between the first three, and a drawn figure would cover some of
        // the four but not the others.
        for (const auto& [x, y] : {std::pair{0.5, 0.28}, {0.5, 0.5}, {0.5, 0.8}, {0.2, 0.6}})
            EXPECT_EQ(pixel(photo, x, y), tile) << x << "," << y;
    }
}

} // namespace
