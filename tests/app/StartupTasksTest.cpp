/*
 * Drives StartupTasks with hooks that write their names into a shared list, and reads the order of
 * work from that list and from completedSteps. run() returns while some steps are still waiting,
 * so the tests poll completedSteps before they check results. The first test covers order,
 * notification taps and sign-out, the second image eviction over two runs.
 */
#include "app/StartupTasks.h"

#include "app/NotificationCenterDelegate.h"
#include "app/state/AppStore.h"
#include "auth/AuthWorld.h"
#include "support/Await.h"

#include <QDir>
#include <qcoro/qcorotimer.h>

#include <gtest/gtest.h>

namespace {

struct StartupWorld : AuthWorld {
    AppStore app{QStringLiteral("2024-03-09")};
    NotificationCenterDelegate taps;
    QStringList calls;

    // The lambdas hold this, so the world has to outlive the tasks that call them; it is declared
    // first and therefore destroyed last.
    StartupTasks::Hooks hooks() {
        StartupTasks::Hooks hooks;
        hooks.cancelRecording = [this]() -> QCoro::Task<> {
            calls << QStringLiteral("cancelRecording");
            co_return;
        };
        hooks.refreshNotificationStatus = [this]() -> QCoro::Task<> {
            calls << QStringLiteral("refresh");
            // The pause makes this hook suspend, so run() returns with "refresh" noted but the
            // step not yet complete; reconcile must still wait for it.
            co_await QCoro::sleepFor(std::chrono::milliseconds(20));
        };
        hooks.reconcileReminders = [this]() -> QCoro::Task<> {
            calls << QStringLiteral("reconcile");
            co_return;
        };
        hooks.startUpdater = [this] { calls << QStringLiteral("startUpdater"); };
        return hooks;
    }
};

TEST(StartupTasksTest, RunsEachTasksStepsInOrderWithoutWaitingForTheOthers) {
    StartupWorld world;
    world.taps.handleTap(QStringLiteral("reminder.breakfast.d0"));
    world.taps.handleTap(QStringLiteral("reminder.lunch.d2")); // only the latest waits
    StartupTasks tasks(&world.auth, &world.app, &world.cache, &world.images, &world.taps,
                       world.hooks());
    tasks.run();

    // The synchronous tasks are done at once; the waiting ones come later.
    EXPECT_EQ(world.calls, (QStringList{"refresh", "startUpdater"}));
    // run() has moved the waiting draft from the taps into the composer, which leaves nothing
    // pending.
    EXPECT_EQ(world.app.composerDraft(), QStringLiteral("Log my lunch"));
    EXPECT_EQ(world.taps.pendingDraft(), std::nullopt);
    // Seven is the two ordered notification steps plus the five named in the loop below.
    ASSERT_TRUE(waitUntil([&] { return tasks.completedSteps().size() == 7; }));
    EXPECT_EQ(world.calls, (QStringList{"refresh", "startUpdater", "reconcile"}));
    EXPECT_EQ(world.auth.state(), AuthState::signedOut());
    const QStringList steps = tasks.completedSteps();
    EXPECT_LT(steps.indexOf("refreshNotificationStatus"), steps.indexOf("reconcileReminders"));
    for (const char* step : {"bootstrap", "evictImages", "installSignOutHook",
                             "routeNotificationTaps", "startUpdater"})
        EXPECT_TRUE(steps.contains(step)) << step;

    // A later tap goes straight to the composer; an equal draft changes nothing.
    world.taps.handleTap(QStringLiteral("reminder.dinnerPlan.d0"));
    EXPECT_EQ(world.app.composerDraft(), QStringLiteral("Plan my dinner"));
    EXPECT_EQ(world.taps.pendingDraft(), std::nullopt);

    // Sign-out first cancels a recording.
    await(world.auth.signOut());
    EXPECT_EQ(world.calls.last(), "cancelRecording");
}

TEST(StartupTasksTest, EvictionKeepsDraftedImagesAndRunningAgainIsHarmless) {
    StartupWorld world;
    await(world.images.write("drafted", QStringLiteral("drafted-key")));
    await(world.images.write("stale", QStringLiteral("stale-key")));
    world.app.setDraftedShas({QStringLiteral("drafted-key")});
    const auto files = [&] {
        return QDir(world.images.directory()).entryList(QDir::Files, QDir::Name);
    };

    // Empty hooks are passed here, and eviction still has to complete without them.
    StartupTasks tasks(&world.auth, &world.app, &world.cache, &world.images, &world.taps, {});
    tasks.run();
    ASSERT_TRUE(waitUntil([&] { return tasks.completedSteps().contains("evictImages"); }));
    EXPECT_EQ(files(), QStringList{"drafted-key.jpg"});

    tasks.run();
    // completedSteps gains another entry on the second run. Waiting for contains() would end at
    // once on the entry from the first.
    ASSERT_TRUE(waitUntil([&] { return tasks.completedSteps().count("evictImages") == 2; }));
    EXPECT_EQ(files(), QStringList{"drafted-key.jpg"});
}

} // namespace
