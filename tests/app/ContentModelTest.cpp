/*
 * Checks which root screen is chosen from the sign-in phase and the onboarding step, and what
 * happens around that choice: sheets closing on sign-in, the date moving on when the app becomes
 * active, and links that sign the user in. The routing rule is first tested alone as a static
 * function, then through a live model fed by a fake backend, a manual clock and a settable
 * onboarding step.
 */
#include "app/ContentModel.h"

#include "app/state/AppStore.h"
#include "app/state/OnboardingProgress.h"
#include "auth/AuthWorld.h"
#include "net/SessionPayload.h"
#include "platform/Clock.h"
#include "support/Await.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

using Content = ContentModel::Content;

// Onboarding at a step the test chooses.
class SteppedOnboarding final : public OnboardingProgress {
public:
    QString stepName() const override { return m_step; }
    // Stores the step before emitting, so a listener that reads stepName() from its slot sees the
    // new one.
    void setStep(const QString& step) {
        m_step = step;
        emit stepChanged();
    }

private:
    QString m_step = QStringLiteral("welcome");
};

TEST(ContentModelTest, RoutesByAuthPhaseThenOnboardingStep) {
    const QString finished = QStringLiteral("finished");
    const QString welcome = QStringLiteral("welcome");
    struct Case {
        AuthState state;
        QString step;
        Content content;
    };
    // The phase is looked at first: while bootstrapping, even finished onboarding gives the
    // splash. The shell needs both a signed-in state and the finished step; the other pairs here
    // lead to onboarding, including a sign-out that carries an error.
    const Case cases[] = {
        {AuthState::bootstrapping(), finished, Content::splash},
        {AuthState::bootstrapping(), welcome, Content::splash},
        {AuthState::signedOut(), welcome, Content::onboarding},
        {AuthState::signedOut(), finished, Content::onboarding},
        {AuthState::signedOut(AuthError::transport()), finished, Content::onboarding},
        {AuthState::authenticating(), finished, Content::onboarding},
        {AuthState::signedIn(QStringLiteral("u1")), welcome, Content::onboarding},
        {AuthState::signedIn(QStringLiteral("u1")), QStringLiteral("goals"), Content::onboarding},
        {AuthState::signedIn(QStringLiteral("u1")), finished, Content::shell},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.state.description() + " / " + c.step).toStdString());
        EXPECT_EQ(ContentModel::route(c.state, c.step), c.content);
    }
    EXPECT_EQ(AuthState::authenticating().phaseName(), "authenticating");
    EXPECT_EQ(AuthState::signedOut(AuthError::transport()).phaseName(), "signedOut");
}

// The model is given pointers to the members above it, so it is declared last: it is built after
// them and destroyed before them.
struct RootWorld : AuthWorld {
    SteppedOnboarding onboarding;
    ManualClock clock{QDateTime(QDate(2024, 3, 9), QTime(12, 0))};
    // The state starts on the clock's own date, 2024-03-09, so no test depends on the real day.
    AppStore app{AppStore::localDateString(clock.now())};
    ContentModel model{&auth, &app, &onboarding, &clock, backend.baseUrl()};

    // To be called before bootstrap(), which is what finds the stored session and signs in.
    void storeSession() {
        keychain.save(SessionPayload{QStringLiteral("tok"), QStringLiteral("u1"), std::nullopt,
                                     std::nullopt, std::nullopt});
    }
};

TEST(ContentModelTest, FollowsBootstrapAndOnboardingAndClosesSheetsOnSignIn) {
    RootWorld world;
    world.storeSession();
    world.app.setAccountSheetOpen(true);
    world.app.setDrawerOpen(true);
    QSignalSpy contents(&world.model, &ContentModel::contentChanged);
    EXPECT_EQ(world.model.content(), Content::splash);
    // The key joins phase and step, so it changes even between two states that show the same
    // content.
    EXPECT_EQ(world.model.phaseKey(), "bootstrapping-welcome");

    await(world.auth.bootstrap());
    EXPECT_EQ(world.model.content(), Content::onboarding);
    EXPECT_EQ(world.model.phaseKey(), "signedIn-welcome");
    // Becoming signed in closes the account sheet and the drawer.
    EXPECT_FALSE(world.app.accountSheetOpen());
    EXPECT_FALSE(world.app.drawerOpen());

    world.onboarding.setStep(QStringLiteral("finished"));
    EXPECT_EQ(world.model.content(), Content::shell);
    EXPECT_EQ(world.model.phaseKey(), "signedIn-finished");
    // Two changes: splash to onboarding, then onboarding to shell.
    ASSERT_EQ(contents.count(), 2);

    // Signing out leaves the flags as they are.
    world.app.setAccountSheetOpen(true);
    await(world.auth.signOut());
    // Onboarding is still finished here, so the phase alone takes the shell away.
    EXPECT_EQ(world.model.content(), Content::onboarding);
    EXPECT_TRUE(world.app.accountSheetOpen());
}

TEST(ContentModelTest, BecomingActiveMovesToTodayOnlyAfterTheDateChanged) {
    RootWorld world;
    // The user reads a past day; focus leaves and comes back the same day.
    world.app.setCurrentDate(QStringLiteral("2024-03-01"));
    QSignalSpy dates(&world.app, &AppStore::currentDateChanged);
    world.model.handleScenePhaseChange(ApplicationState::inactive);
    // One hour in milliseconds: noon becomes 13:00 on the same date.
    world.clock.advance(3600 * 1000);
    world.model.handleScenePhaseChange(ApplicationState::active);
    EXPECT_EQ(world.app.currentDate(), "2024-03-01");
    EXPECT_EQ(dates.count(), 0);

    // Back to the foreground on the next calendar day: today is shown.
    world.model.handleScenePhaseChange(ApplicationState::background);
    world.clock.set(QDateTime(QDate(2024, 3, 10), QTime(8, 0)));
    world.model.handleScenePhaseChange(ApplicationState::active);
    EXPECT_EQ(world.app.currentDate(), "2024-03-10");

    // And the same day again writes nothing.
    world.app.setCurrentDate(QStringLiteral("2024-03-05"));
    // Drops the signals from the two date changes above, so the count covers only the return that
    // follows.
    dates.clear();
    world.model.handleScenePhaseChange(ApplicationState::inactive);
    world.model.handleScenePhaseChange(ApplicationState::active);
    EXPECT_EQ(world.app.currentDate(), "2024-03-05");
    EXPECT_EQ(dates.count(), 0);
}

TEST(ContentModelTest, AMagicLinkSignsInWhenSignedOutAndIsIgnoredWhenSignedIn) {
    RootWorld world;
    world.backend.on("POST", kLinkPath, signInAnswer("tok-1", userBody()));
    await(world.auth.bootstrap());
    ASSERT_EQ(world.auth.state(), AuthState::signedOut());
    world.askForLink();

    // A foreign scheme and an empty token are both turned down with false, and neither sends a
    // request, as the count of 1 below shows.
    EXPECT_FALSE(world.model.handleIncomingURL(QUrl("http://127.0.0.1/magic-link?token=x")));
    EXPECT_FALSE(world.model.handleIncomingURL(QUrl("kolvane://magic-link?token=")));
    EXPECT_TRUE(world.model.handleIncomingURL(QUrl("kolvane://magic-link?token=link-1")));
    // True only means that the link was taken; the sign-in itself finishes later.
    ASSERT_TRUE(waitUntil([&] { return world.auth.state().is(AuthState::Case::signedIn); }));
    ASSERT_EQ(world.backend.requests().size(), 1u);

    // Another account's link while signed in changes nobody.
    world.model.handleIncomingURL(QUrl("kolvane://magic-link?token=link-2"));
    // There is no event to wait for when nothing should happen, so a wrongly sent request gets 50
    // ms to show up.
    QTest::qWait(50);
    EXPECT_EQ(world.backend.requests().size(), 1u);
    EXPECT_EQ(world.auth.state(), AuthState::signedIn(QStringLiteral("u1")));
}

} // namespace
