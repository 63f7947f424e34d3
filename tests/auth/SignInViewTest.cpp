/*
 * Tests the sign-in screen from the pure mapping of auth state to display, through a live view
 * that follows the coordinator, to its routes, hidden review sheet, legal links and keyboard use.
 * The live tests build a SignInView from an AuthWorld and an opener that only records. Most await
 * bootstrap() first, because until then the loading overlay is up. Effects that arrive through the
 * event loop are polled with waitUntil, while those expected at once are checked directly.
 */
#include "auth/views/SignInView.h"

#include "auth/AuthWorld.h"
#include "auth/views/EmailSignInView.h"
#include "auth/views/MagicLinkSentView.h"
#include "auth/views/ReviewPasswordSignInSheet.h"
#include "auth/views/SignInPill.h"
#include "auth/views/SignInPrimaryButton.h"
#include "auth/views/SignInTextField.h"
#include "platform/Haptics.h"
#include "platform/URLOpener.h"
#include "support/Await.h"
#include "support/QtPrinters.h"
#include "ui/ActivitySpinner.h"
#include "ui/BoltAvatar.h"
#include "ui/FocusRingOverlay.h"
#include "ui/FunnelColumnModifier.h"
#include "ui/KeyboardPolicy.h"
#include "ui/LongPressGesture.h"

#include <QAccessible>
#include <QApplication>
#include <QDialog>
#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

namespace {

// Stands in for the system's URL opener: it keeps the addresses in click order and reports
// success, so no browser is started.
class RecordingOpener : public URLOpener {
public:
    bool open(const QUrl& url) override {
        opened.append(url);
        return true;
    }
    QList<QUrl> opened;
};

// Returns the first button below root whose text matches exactly, hidden ones included, or nullptr
// if there is none. Callers assert on the result before using it.
QAbstractButton* buttonNamed(QWidget* root, const QString& text) {
    for (QAbstractButton* button : root->findChildren<QAbstractButton*>())
        if (button->text() == text)
            return button;
    return nullptr;
}

// Delivers the event straight to the widget and returns once it is handled, so the gesture's state
// can be checked on the next line. The buttons argument is the state after the event: still held
// for a press or a move, none for a release.
void sendMouse(QWidget* widget, QEvent::Type type, const QPoint& at) {
    const QPointF local(at);
    QMouseEvent event(type, local, widget->mapToGlobal(local), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &event);
}

} // namespace

TEST(SignInViewTest, WhatEachStateShows) {
    struct Case {
        AuthState state;
        bool button;
        QString overlay; // empty: no overlay
        std::optional<QString> error;
        QString phaseKey;
    };
    const QString failed = QStringLiteral("Sign-in failed. Try again.");
    // Cancelling is the user's own choice and shows no error, a transport failure has its own
    // text, and the other errors share the general one. The phase key still tells errors apart
    // when their texts are equal. For a server error it gives the length of the body, not its
    // content: "x" becomes "1 bytes".
    const QList<Case> cases = {
        {AuthState::bootstrapping(), true, "Loading", std::nullopt, "bootstrapping"},
        {AuthState::authenticating(), false, "Signing in", std::nullopt, "authenticating"},
        {AuthState::signedIn(QStringLiteral("u1")), true, "", std::nullopt, "signedIn"},
        {AuthState::signedOut(), true, "", std::nullopt, "signedOut"},
        {AuthState::signedOut(AuthError::canceled()), true, "", std::nullopt, "signedOut-canceled"},
        {AuthState::signedOut(AuthError::transport()), true, "",
         QStringLiteral("Couldn't reach Kolvane. Check connection and try again."),
         "signedOut-transport"},
        {AuthState::signedOut(AuthError::server(500, QStringLiteral("x"))), true, "", failed,
         "signedOut-server(status: 500, error: none, body: 1 bytes)"},
        {AuthState::signedOut(AuthError::unknown(QStringLiteral("boom"))), true, "", failed,
         "signedOut-unknown(\"boom\")"},
        {AuthState::signedOut(AuthError::invalidCredential()), true, "", failed,
         "signedOut-invalidCredential"},
        {AuthState::signedOut(AuthError::missingAuthHeader()), true, "", failed,
         "signedOut-missingAuthHeader"},
        {AuthState::signedOut(AuthError::keychain()), true, "", failed, "signedOut-keychain"},
    };
    for (const Case& entry : cases) {
        const auto shown = SignInView::derive({entry.state, UserInterfaceSizeClass::compact});
        // Printed with a failing check, since a line number alone would not tell which row of the
        // table failed.
        const std::string name = entry.state.description().toStdString();
        EXPECT_EQ(shown.showsContinueButton, entry.button) << name;
        EXPECT_EQ(shown.showsOverlay, !entry.overlay.isEmpty()) << name;
        EXPECT_EQ(shown.overlayLabel, entry.overlay) << name;
        EXPECT_EQ(shown.errorText, entry.error) << name;
        EXPECT_EQ(shown.phaseKey, entry.phaseKey) << name;
        EXPECT_FALSE(shown.wideLayout);
    }
    EXPECT_TRUE(
        SignInView::derive({AuthState::signedOut(), UserInterfaceSizeClass::regular}).wideLayout);
    // An unknown size class falls back to the compact layout.
    EXPECT_FALSE(SignInView::derive({AuthState::signedOut(), std::nullopt}).wideLayout);
}

TEST(SignInViewTest, TheScreenFollowsTheCoordinator) {
    AuthWorld world;
    RecordingOpener opener;
    std::mutex mutex;
    std::condition_variable changed;
    bool release = false;
    // Blocks the answer until release is set, so the "Signing in" state lasts long enough to be
    // checked. It waits on the backend's side, leaving the test thread free to look at the view.
    world.backend.on("POST", kLinkPath, [&](const FakeBackend::Request&) {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return release; });
        return FakeBackend::Response::json(500, "{}");
    });
    // Built before bootstrap(), unlike in most tests here, because the starting-up state is what
    // the first checks look at.
    SignInView view(world.screens.signIn(), &opener);
    view.resize(400, 760);
    view.show();

    // Starting up: the overlay reads "Loading" over the button.
    EXPECT_TRUE(view.overlay()->isVisible());
    EXPECT_EQ(view.overlay()->accessibleName(), QStringLiteral("Loading"));
    EXPECT_TRUE(view.continueButton()->isVisible());

    await(world.auth.bootstrap());
    // Polled, since the overlay need not be gone at the moment bootstrap() finishes.
    EXPECT_TRUE(waitUntil([&] { return !view.overlay()->isVisible(); }));

    // A link the user asked for arrives: the button goes and the overlay
    // says "Signing in".
    world.askForLink();
    // Not awaited yet. The view must already have changed when the call returns, with no turn of
    // the event loop in between.
    QCoro::Task<> verify = world.auth.verifyMagicLink(QStringLiteral("t"));
    EXPECT_FALSE(view.continueButton()->isVisible());
    EXPECT_TRUE(view.overlay()->isVisible());
    EXPECT_EQ(view.overlay()->accessibleName(), QStringLiteral("Signing in"));
    // The overlay has to cover the whole view, not just the column with the button.
    EXPECT_EQ(view.overlay()->geometry().size(), view.size());

    {
        // Set under the mutex so that the waiting handler cannot miss the change.
        std::lock_guard lock(mutex);
        release = true;
    }
    changed.notify_all();
    // Lets the 500 through and runs the attempt to its end; this must happen before the mutex and
    // condition that the handler refers to are destroyed.
    await(std::move(verify));
    EXPECT_TRUE(view.continueButton()->isVisible());
    EXPECT_TRUE(view.errorBanner()->isVisible());
    EXPECT_EQ(view.errorBanner()->fields().text, QStringLiteral("Sign-in failed. Try again."));
    // A screen reader should meet the banner as plain text whose name is the message itself.
    QAccessibleInterface* banner = QAccessible::queryAccessibleInterface(view.errorBanner());
    ASSERT_NE(banner, nullptr);
    EXPECT_EQ(banner->role(), QAccessible::StaticText);
    EXPECT_EQ(banner->text(QAccessible::Name), QStringLiteral("Sign-in failed. Try again."));
}

TEST(SignInViewTest, LayoutInRegularAndCompactWindows) {
    AuthWorld world;
    RecordingOpener opener;
    await(world.auth.bootstrap());
    SignInView view(world.screens.signIn(), &opener);

    view.resize(900, 700);
    view.show();
    // Gives pending layout events a turn; without it the sizes read below could be from before the
    // resize.
    QTest::qWait(0);
    EXPECT_TRUE(view.display().wideLayout);
    // The same column widget is kept across the resize below, so this pointer is used for both
    // layouts.
    QWidget* column = view.continueButton()->parentWidget();
    // In a regular window the column has a fixed width, 420 of the 900 here; in the compact one it
    // takes the full 400.
    EXPECT_EQ(column->width(), 420);
    // Centred in the window, with the fixed gaps.
    const int top = view.avatar()->mapTo(&view, QPoint(0, 0)).y();
    const int bottomOfButton =
        view.continueButton()->mapTo(&view, QPoint(0, view.continueButton()->height())).y();
    // In a window 700 high, these bounds leave more than 100 above the avatar and more than 100
    // below the button, which only holds if the content is kept near the middle.
    EXPECT_GT(top, 100);
    EXPECT_LT(bottomOfButton, 600);

    view.resize(400, 760);
    QTest::qWait(0);
    EXPECT_FALSE(view.display().wideLayout);
    EXPECT_EQ(column->width(), 400);
    // The button sits near the bottom; the top space is at least 32 points.
    const int compactBottom =
        view.continueButton()->mapTo(&view, QPoint(0, view.continueButton()->height())).y();
    // The window is now 760 high, so the button has to end within its last 160.
    EXPECT_GT(compactBottom, 600);
    EXPECT_GE(view.avatar()->mapTo(&view, QPoint(0, 0)).y(), 32);
}

TEST(SignInViewTest, RoutesPushOneFreshScreenAndBackClearsThem) {
    AuthWorld world;
    RecordingOpener opener;
    await(world.auth.bootstrap());
    SignInView view(world.screens.signIn(), &opener);
    view.resize(400, 760);
    view.show();

    view.continueButton()->click();
    QWidget* email = view.pushedScreen();
    ASSERT_NE(qobject_cast<EmailSignInView*>(email), nullptr);
    EXPECT_EQ(view.route(), AuthRoute::email());
    view.setRoute(AuthRoute::email()); // tapping again changes nothing
    // Compared by pointer: setting the route it already has must keep the existing screen, and
    // with it whatever the user has typed.
    EXPECT_EQ(view.pushedScreen(), email);

    view.setRoute(AuthRoute::magicLinkSent(QStringLiteral("a@example.com")));
    auto* sent = qobject_cast<MagicLinkSentView*>(view.pushedScreen());
    ASSERT_NE(sent, nullptr);
    EXPECT_EQ(sent->model().email(), QStringLiteral("a@example.com"));
    view.setRoute(AuthRoute::magicLinkSent(QStringLiteral("b@example.com")));
    auto* corrected = qobject_cast<MagicLinkSentView*>(view.pushedScreen());
    ASSERT_NE(corrected, nullptr);
    EXPECT_EQ(corrected->model().email(), QStringLiteral("b@example.com"));

    // "Wrong email?" leads back to a fresh email screen.
    corrected->wrongEmailButton()->click();
    EXPECT_EQ(view.route(), AuthRoute::email());
    auto* again = qobject_cast<EmailSignInView*>(view.pushedScreen());
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(again->emailField()->text().isEmpty());

    QAbstractButton* back = nullptr;
    // Screens pushed earlier may have Back buttons of their own, so only one that is visible right
    // now is accepted. The view's child buttons are searched by accessible name, not by text.
    for (QAbstractButton* button : view.findChildren<QAbstractButton*>())
        if (button->accessibleName() == QStringLiteral("Back") && button->isVisible())
            back = button;
    ASSERT_NE(back, nullptr);
    back->click();
    EXPECT_EQ(view.route(), std::nullopt);
    EXPECT_EQ(view.pushedScreen(), nullptr);
    EXPECT_TRUE(view.continueButton()->isVisible());
}

TEST(SignInViewTest, HoldingTheBoltForTwoSecondsOpensTheReviewSheet) {
    AuthWorld world;
    RecordingOpener opener;
    await(world.auth.bootstrap());
    SignInView view(world.screens.signIn(), &opener);
    view.resize(400, 760);
    view.show();
    BoltAvatar* avatar = view.avatar();
    const QPoint centre = avatar->rect().center();
    // The record is shared by the whole process, so impacts left by earlier tests have to be
    // dropped before counting.
    Haptics::clearRecorded();

    // Released early: nothing.
    sendMouse(avatar, QEvent::MouseButtonPress, centre);
    EXPECT_TRUE(view.longPress()->isPending());
    sendMouse(avatar, QEvent::MouseButtonRelease, centre);
    EXPECT_FALSE(view.longPress()->isPending());

    // Moved more than 10 points: nothing; up to 10 keeps it going.
    sendMouse(avatar, QEvent::MouseButtonPress, centre);
    // The distance is measured in a straight line from the press: (6, 8) is exactly 10 away and
    // still allowed, while (8, 8) is about 11.3 and cancels.
    sendMouse(avatar, QEvent::MouseMove, centre + QPoint(6, 8));
    EXPECT_TRUE(view.longPress()->isPending());
    sendMouse(avatar, QEvent::MouseMove, centre + QPoint(8, 8));
    EXPECT_FALSE(view.longPress()->isPending());
    // A release after the gesture was cancelled must not bring it back; the next two checks cover
    // both early attempts.
    sendMouse(avatar, QEvent::MouseButtonRelease, centre);
    EXPECT_TRUE(Haptics::recorded().isEmpty());
    EXPECT_FALSE(view.showReviewPasswordSheet());

    // Held: a light impact, once, and the sheet.
    sendMouse(avatar, QEvent::MouseButtonPress, centre);
    // Waits in real time for the hold to complete. The extra 3000 ms are slack for a slow machine,
    // not part of the gesture.
    ASSERT_TRUE(waitUntil([&] { return view.showReviewPasswordSheet(); },
                          SignInView::reviewLongPressMs + 3000));
    // Comparing the whole list proves that there was a single impact and that the two abandoned
    // presses added none.
    EXPECT_EQ(Haptics::recorded(), QStringList{"impact.light"});
    ASSERT_NE(view.reviewSheet(), nullptr);
    sendMouse(avatar, QEvent::MouseButtonRelease, centre);

    // Closing the sheet clears the flag.
    view.reviewSheet()->window()->close();
    EXPECT_TRUE(waitUntil([&] { return !view.showReviewPasswordSheet(); }));
}

TEST(SignInViewTest, TheSheetClosesItselfAfterASignIn) {
    AuthWorld world;
    RecordingOpener opener;
    world.backend.on("POST", kPasswordPath, signInAnswer("tok", userBody()));
    await(world.auth.bootstrap());
    SignInView view(world.screens.signIn(), &opener);
    view.show();
    // Opens the sheet through the flag and skips the two-second hold, which has its own test.
    view.setShowReviewPasswordSheet(true);
    ReviewPasswordSignInSheet* sheet = view.reviewSheet();
    ASSERT_NE(sheet, nullptr);
    // A QPointer turns null when its widget is deleted, so the test can watch the dialog go
    // without touching a dangling pointer.
    const QPointer<QWidget> dialog = sheet->window();
    sheet->emailField()->setText(QStringLiteral("ada@example.com"));
    sheet->passwordField()->setText(QStringLiteral("pw"));

    await(sheet->submit());

    // The flag is already down when submit() ends, but the dialog is deleted later from the event
    // loop, hence the polling below. The raw sheet pointer must not be used from here on.
    EXPECT_FALSE(view.showReviewPasswordSheet());
    EXPECT_TRUE(waitUntil([&] { return dialog.isNull(); }));
    EXPECT_EQ(world.auth.state(), AuthState::signedIn(QStringLiteral("u1")));
}

TEST(SignInViewTest, TheLegalLinksOpenTheWebsite) {
    AuthWorld world;
    RecordingOpener opener;
    SignInView view(world.screens.signIn(), &opener);
    QAbstractButton* terms = buttonNamed(&view, QStringLiteral("Terms"));
    QAbstractButton* privacy = buttonNamed(&view, QStringLiteral("Privacy"));
    ASSERT_NE(terms, nullptr);
    ASSERT_NE(privacy, nullptr);
    terms->click();
    privacy->click();
    // Fatal, because the checks below index both entries; they rely on Terms having been clicked
    // first.
    ASSERT_EQ(opener.opened.size(), 2);
    EXPECT_EQ(opener.opened[0].path(), QStringLiteral("/terms"));
    EXPECT_EQ(opener.opened[1].path(), QStringLiteral("/privacy"));
    EXPECT_EQ(opener.opened[0].scheme(), QStringLiteral("https"));
    // The website is a host of its own, not the backend's.
    EXPECT_NE(opener.opened[0].host(), APIClient::defaultBaseURL().host());

    // The legal entries are buttons to the code but have to be announced as links, since they lead
    // out to a web page.
    QAccessibleInterface* link = QAccessible::queryAccessibleInterface(terms);
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->role(), QAccessible::Link);
    EXPECT_EQ(view.continueButton()->accessibleDescription(),
              QStringLiteral("Sign in using your email and a magic link."));

    // The header is one element, the bolt mark inside it unlabelled.
    QAccessibleInterface* header =
        QAccessible::queryAccessibleInterface(view.avatar()->parentWidget());
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->text(QAccessible::Name),
              QStringLiteral("One last step. Sign in to unlock your account."));
    // With no accessible children, a screen reader reads the header's name as one sentence and
    // does not stop at its parts.
    EXPECT_EQ(header->childCount(), 0);
    EXPECT_TRUE(view.avatar()->accessibleName().isEmpty());
}

// The screen comes with the keyboard: Return, with no Tab first, is
// "Continue with email", and nothing else.
TEST(SignInViewTest, ReturnOnArrivalContinuesWithEmail) {
    // Declared before the policy, which is given its address, and so destroyed after it.
    FocusRingOverlay rings;
    KeyboardPolicy keyboard(&rings);
    // Qt calls the most recently installed filter first, so the keyboard policy sees each event
    // before the focus ring overlay does.
    qApp->installEventFilter(&rings);
    qApp->installEventFilter(&keyboard);
    AuthWorld world;
    RecordingOpener opener;
    await(world.auth.bootstrap());
    SignInView view(world.screens.signIn(), &opener);
    view.resize(400, 760);
    view.show();
    QApplication::setActiveWindow(&view);
    // Keyboard focus is only meaningful in an active window, so the key is not sent until
    // activation has been confirmed.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    ASSERT_TRUE(view.continueButton()->isVisible());
    // Return goes to whatever has focus on arrival, or to the view itself if nothing has; both
    // cases must lead to the email screen.
    QWidget* focus = QApplication::focusWidget();
    QTest::keyClick(focus ? focus : &view, Qt::Key_Return);
    EXPECT_EQ(view.route(), AuthRoute::email());
    // Return must not have set off one of the legal links as well.
    EXPECT_TRUE(opener.opened.isEmpty());
    // The application object outlives this test, so the filters are taken off again before later
    // tests send events through it.
    qApp->removeEventFilter(&keyboard);
    qApp->removeEventFilter(&rings);
}
