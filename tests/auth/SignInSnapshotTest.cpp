/*
 * Brings each sign-in screen into a chosen state and passes it to renderBoth as a factory that
 * builds the view. The state comes either from the shared AuthWorld, prepared before the call, or
 * from steps inside the factory such as filling a field and awaiting a submit. No expectations are
 * made here about texts or pixels; the checks on behaviour are in the view tests.
 */
#include "auth/AuthWorld.h"
#include "auth/views/EmailSignInView.h"
#include "auth/views/MagicLinkSentView.h"
#include "auth/views/ReviewPasswordSignInSheet.h"
#include "auth/views/SignInTextField.h"
#include "auth/views/SignInView.h"
#include "platform/URLOpener.h"
#include "support/Await.h"
#include "support/Snapshot.h"

#include <QTest>

#include <gtest/gtest.h>

#include <condition_variable>
#include <functional>
#include <mutex>

// Every sign-in screen in its main states, light and dark. With
// KOLVANE_SNAPSHOT_DIR set the pictures land there for review; either way the
// real widgets are laid out and painted.

namespace {

const QSize kCompact(390, 760);
const QSize kRegular(900, 700);

// The reduce-motion setting belongs to the shared Appearance object, so it outlives a single test.
// TearDown sets it to false, not to whatever it was before.
class SnapshotTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Pictures of the settled look, not of an entrance half-way through.
        Appearance::current().setReduceMotion(true);
    }
    void TearDown() override { Appearance::current().setReduceMotion(false); }
};

} // namespace

TEST_F(SnapshotTest, SignInScreen) {
    AuthWorld world;
    URLOpener opener;
    await(world.auth.bootstrap());
    // The factory makes a new view whenever it is called, and each one reads the coordinator's
    // current state. That is why bootstrap() is awaited first: otherwise the picture would show
    // the loading overlay.
    renderBoth(QStringLiteral("signin-compact"), kCompact,
               [&] { return new SignInView(world.screens.signIn(), &opener); });
    renderBoth(QStringLiteral("signin-regular"), kRegular,
               [&] { return new SignInView(world.screens.signIn(), &opener); });

    renderBoth(QStringLiteral("signin-pushed-email"), kCompact, [&] {
        auto* view = new SignInView(world.screens.signIn(), &opener);
        view->setRoute(AuthRoute::email());
        return view;
    });

    // The 500 leaves the coordinator signed out with a server error, and a view built afterwards
    // shows it in its banner. The verification must therefore finish before renderBoth.
    world.backend.on("POST", kLinkPath, FakeBackend::Response::json(500, "{}"));
    world.askForLink();
    await(world.auth.verifyMagicLink(QStringLiteral("t")));
    renderBoth(QStringLiteral("signin-error"), kCompact,
               [&] { return new SignInView(world.screens.signIn(), &opener); });
}

TEST_F(SnapshotTest, SignInScreenWhileSigningIn) {
    AuthWorld world;
    URLOpener opener;
    std::mutex mutex;
    std::condition_variable changed;
    bool release = false;
    // Holds the backend's answer until release is set, which keeps the coordinator in its
    // authenticating state while the pictures are taken. The handler has to run on a thread other
    // than the test's, since the test thread is the one that releases it.
    world.backend.on("POST", kLinkPath, [&](const FakeBackend::Request&) {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return release; });
        return FakeBackend::Response::json(500, "{}");
    });
    await(world.auth.bootstrap());
    world.askForLink();
    // Kept unawaited: awaiting it here would never return, because the answer is released only
    // after the rendering.
    QCoro::Task<> verify = world.auth.verifyMagicLink(QStringLiteral("t"));
    renderBoth(QStringLiteral("signin-authenticating"), kCompact,
               [&] { return new SignInView(world.screens.signIn(), &opener); });
    {
        // Changed under the mutex the handler waits with, so the change cannot slip in between its
        // check of release and its going to sleep.
        std::lock_guard lock(mutex);
        release = true;
    }
    changed.notify_all();
    // The handler refers to the mutex, condition and flag on this stack, so the request has to
    // finish before they go.
    await(std::move(verify));
}

TEST_F(SnapshotTest, EmailEntryScreen) {
    AuthWorld world;
    renderBoth(QStringLiteral("email-compact"), kCompact, [&] {
        auto* view = new EmailSignInView(std::make_unique<EmailSignInModel>(&world.auth, nullptr));
        view->emailField()->setText(QStringLiteral("ada@example"));
        // Submitted inside the factory, so every view built shows the outcome for "ada@example",
        // an address with no dot after the @.
        await(view->submit());
        return view;
    });
    renderBoth(QStringLiteral("email-regular"), kRegular, [&] {
        auto* view = new EmailSignInView(std::make_unique<EmailSignInModel>(&world.auth, nullptr));
        view->emailField()->setText(QStringLiteral("ada@example.com"));
        return view;
    });
}

TEST_F(SnapshotTest, CheckYourEmailScreen) {
    AuthWorld world;
    world.backend.on(
        "POST", kCodePath,
        FakeBackend::Response::json(400, R"({"error":"invalid_code","attemptsLeft":2})"));
    // The error belongs to the view's own model, so each view built enters the code and verifies
    // it itself. The registered answer must therefore serve repeated requests.
    renderBoth(QStringLiteral("code-wrong"), kCompact, [&] {
        auto* view =
            new MagicLinkSentView(world.screens.magicLinkSent(QStringLiteral("ada@example.com")));
        view->model().editCode(QStringLiteral("abcxyz"));
        await(view->model().verify());
        return view;
    });
    // Takes over the same path from the 400 above, so the next pictures show an expired code and
    // not a wrong one.
    world.backend.on("POST", kCodePath, FakeBackend::Response::json(410, R"({"error":"expired"})"));
    renderBoth(QStringLiteral("code-expired"), kRegular, [&] {
        auto* view =
            new MagicLinkSentView(world.screens.magicLinkSent(QStringLiteral("ada@example.com")));
        view->model().editCode(QStringLiteral("abcxyz"));
        await(view->model().verify());
        return view;
    });
}

TEST_F(SnapshotTest, ReviewPasswordSheet) {
    AuthWorld world;
    world.backend.on("POST", kPasswordPath, FakeBackend::Response::json(401, "{}"));
    renderBoth(QStringLiteral("review-sheet"), QSize(420, 460), [&] {
        auto* sheet =
            new ReviewPasswordSignInSheet(std::make_unique<ReviewPasswordSignInModel>(&world.auth));
        sheet->emailField()->setText(QStringLiteral("review@example.com"));
        sheet->passwordField()->setText(QStringLiteral("secret"));
        // Awaited so that the 401 has come back and the error is on the sheet before it is
        // painted.
        await(sheet->submit());
        return sheet;
    });
}
