/*
 * Exercises the scheduler that turns reminder settings and the last seen day state into pending
 * notification requests. A reconcile covers seven days, with offsets d0 for today to d6, and
 * leaves out slots that have passed or whose task is done. Each test sets up a world with a fixed
 * Berlin time and a fake centre, changes settings, state or permission, reconciles, and then reads
 * the centre's pending requests by identifier. A state or permission has to be set before the
 * reconcile that should see it, while a changed setting starts a reconcile by itself.
 */
#include "ReminderWorld.h"
#include "day/DayState.h"
#include "support/LogCapture.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace reminders_test;

namespace {

DayPlanEntry entry(const QString& mealType, bool verified) {
    DayPlanEntry entry;
    entry.id = mealType + (verified ? QStringLiteral("-v") : QStringLiteral("-u"));
    entry.mealType = mealType;
    entry.verified = verified;
    return entry;
}

// Empty lists leave the plan and the checkup unset, so a test can tell a day without a plan from
// one with entries.
DayState stateOf(const QString& date, QList<DayPlanEntry> entries = {},
                 QStringList pendingCheckupKeys = {}) {
    DayState state;
    state.date = date;
    if (!entries.isEmpty()) {
        DayPlan plan;
        plan.entries = std::move(entries);
        state.plan = plan;
    }
    if (!pendingCheckupKeys.isEmpty()) {
        DayCheckup checkup;
        checkup.pendingMandatoryKeys = pendingCheckupKeys;
        state.checkup = checkup;
    }
    return state;
}

// Builds the identifiers with the scheduler's own function. The literal ones used elsewhere, such
// as "reminder.lunch.d3", pin down the format itself.
QStringList idsOf(ReminderID reminder, std::initializer_list<int> offsets) {
    QStringList ids;
    for (const int offset : offsets)
        ids << ReminderScheduler::requestIdentifier(reminder, offset);
    return ids;
}

} // namespace

TEST(ReminderSchedulerTest, DefaultsAtEightWithoutAStateScheduleTwentySevenRequests) {
    ReminderWorld world;
    await(world.scheduler.reconcile());

    // At eight today's weigh-in time has passed, so that reminder starts at offset 1. That gives 6
    // + 3 * 7 = 27 requests out of 4 * 7 = 28 possible identifiers.
    QStringList expected = idsOf(ReminderID::morningWeight, {1, 2, 3, 4, 5, 6});
    for (const ReminderID reminder :
         {ReminderID::breakfast, ReminderID::lunch, ReminderID::dinnerPlan})
        expected << idsOf(reminder, {0, 1, 2, 3, 4, 5, 6});
    expected.sort();
    EXPECT_EQ(world.pendingIds(), expected);
    EXPECT_EQ(world.center.removals, 1); // one call for all 28

    const UserNotificationRequest lunch = world.center.pending.value("reminder.lunch.d3");
    EXPECT_EQ(lunch.title, "Lunch time");
    EXPECT_EQ(lunch.body, "Log what you had for lunch.");
    // Offset 3 counts from 10 March, which gives 13 March, at lunch's default time of 13:00.
    EXPECT_EQ(lunch.fireDate, berlin(2025, 3, 13, 13, 0));
    EXPECT_TRUE(lunch.userInfo.isEmpty());
}

// Breakfast is due at 09:00. At exactly 09:00:00 today's slot is dropped, at 08:59 it is kept, and
// tomorrow's is there in both cases.
TEST(ReminderSchedulerTest, TodaysSlotMustLieStrictlyAfterNow) {
    struct Case {
        QDateTime now;
        bool breakfastToday;
    };
    for (const Case& c :
         {Case{berlin(2025, 3, 10, 9, 0, 0), false}, Case{berlin(2025, 3, 10, 8, 59), true}}) {
        ReminderWorld world(c.now);
        await(world.scheduler.reconcile());
        EXPECT_EQ(world.center.pending.contains("reminder.breakfast.d0"), c.breakfastToday)
            << c.now.toString(Qt::ISODate).toStdString();
        EXPECT_TRUE(world.center.pending.contains("reminder.breakfast.d1"));
    }
}

TEST(ReminderSchedulerTest, ASwitchedOffReminderLosesAllSevenRequests) {
    ReminderWorld world;
    await(world.scheduler.reconcile());
    await(world.settings.setEnabled(ReminderID::breakfast, false));

    // The one counted reconcile is the one the switch started; the direct call above does not go
    // into this count.
    EXPECT_EQ(world.reconciles, 1);
    for (const QString& id : idsOf(ReminderID::breakfast, {0, 1, 2, 3, 4, 5, 6}))
        EXPECT_FALSE(world.center.pending.contains(id)) << id.toStdString();
    EXPECT_EQ(world.pendingIds().size(), 27 - 7);
}

// A meal counts as done only if the state is dated today, the entry is verified and its type
// matches in exact case. Even then only today's request goes; tomorrow's lunch and today's
// breakfast stay.
TEST(ReminderSchedulerTest, OnlyTodaysStateMarksATaskDone) {
    struct Case {
        const char* name;
        DayState state;
        bool lunchToday;
    };
    const QList<Case> cases{
        {"verified lunch today", stateOf("2025-03-10", {entry("lunch", true)}), false},
        {"unverified lunch", stateOf("2025-03-10", {entry("lunch", false)}), true},
        {"meal type in other case", stateOf("2025-03-10", {entry("Lunch", true)}), true},
        {"yesterday's verified lunch", stateOf("2025-03-09", {entry("lunch", true)}), true},
        {"a state without a date",
         [] {
             DayState state = stateOf("x", {entry("lunch", true)});
             state.date.reset();
             return state;
         }(),
         true},
    };
    for (const Case& c : cases) {
        ReminderWorld world;
        world.scheduler.setLastSeenDayState(c.state);
        await(world.scheduler.reconcile());
        EXPECT_EQ(world.center.pending.contains("reminder.lunch.d0"), c.lunchToday) << c.name;
        EXPECT_TRUE(world.center.pending.contains("reminder.lunch.d1")) << c.name;
        EXPECT_TRUE(world.center.pending.contains("reminder.breakfast.d0")) << c.name;
    }
}

TEST(ReminderSchedulerTest, TodaysWeighInCountsWhenItsTimeStartsWithTheDay) {
    // Six in the morning is before the weigh-in time, so a missing d0 can only be due to the
    // logged weight.
    ReminderWorld world(berlin(2025, 3, 9, 6, 0));
    DayState state = stateOf("2025-03-09");
    DayWeightSample weight;
    weight.weightKg = 71.2;
    // Only the date at the start of the text matters. The time itself lies after the world's 06:00
    // and still counts.
    weight.loggedAt = QStringLiteral("2025-03-09T07:12:00Z");
    state.latestWeight = weight;
    world.scheduler.setLastSeenDayState(state);
    await(world.scheduler.reconcile());
    EXPECT_FALSE(world.center.pending.contains("reminder.morningWeight.d0"));
    EXPECT_TRUE(world.center.pending.contains("reminder.morningWeight.d1"));

    // A weigh-in of another day leaves today's reminder.
    state.latestWeight->loggedAt = QStringLiteral("2025-03-08T07:12:00Z");
    world.scheduler.setLastSeenDayState(state);
    await(world.scheduler.reconcile());
    EXPECT_TRUE(world.center.pending.contains("reminder.morningWeight.d0"));
}

TEST(ReminderSchedulerTest, PendingCheckupAddsALineToTodaysWeighInAndDinnerOnly) {
    // Starting at six keeps all four of today's slots ahead, so each d0 body can be compared.
    ReminderWorld world(berlin(2025, 3, 10, 6, 0));
    world.scheduler.setLastSeenDayState(stateOf("2025-03-10", {}, {"mood", "sleep"}));
    await(world.scheduler.reconcile());
    // For an unknown identifier value() returns a default request, so a missing reminder shows up
    // as a body that does not match.
    const auto body = [&](const char* id) { return world.center.pending.value(id).body; };
    EXPECT_EQ(body("reminder.morningWeight.d0"),
              "Log this morning's weight to start the day.\nAnd your daily checkup.");
    EXPECT_EQ(body("reminder.dinnerPlan.d0"),
              "Click to plan your dinner before evening.\nAnd any remaining checkup.");
    EXPECT_EQ(body("reminder.morningWeight.d1"), "Log this morning's weight to start the day.");
    EXPECT_EQ(body("reminder.dinnerPlan.d1"), "Click to plan your dinner before evening.");
    EXPECT_EQ(body("reminder.breakfast.d0"), "Log what you had for breakfast.");
    EXPECT_EQ(body("reminder.lunch.d0"), "Log what you had for lunch.");

    // Yesterday's open checkup is not today's.
    world.scheduler.setLastSeenDayState(stateOf("2025-03-09", {}, {"mood"}));
    await(world.scheduler.reconcile());
    EXPECT_EQ(body("reminder.morningWeight.d0"), "Log this morning's weight to start the day.");
}

// Provisional permission is treated like none. A reconcile without permission neither adds nor
// removes, which the old lunch request shows by surviving.
TEST(ReminderSchedulerTest, WithoutPermissionNothingChanges) {
    for (const NotificationAuthorizationStatus status :
         {NotificationAuthorizationStatus::notDetermined, NotificationAuthorizationStatus::denied,
          NotificationAuthorizationStatus::provisional}) {
        ReminderWorld world;
        world.center.status = status;
        // The status set on the centre takes effect only after this refresh, because the scheduler
        // goes by the authorization store.
        await(world.authorization.refresh());
        world.center.pending.insert("reminder.lunch.d4", {"reminder.lunch.d4", "old", "old"});
        LogCapture logs;
        await(world.scheduler.reconcile());
        EXPECT_EQ(world.pendingIds(), QStringList{"reminder.lunch.d4"});
        EXPECT_EQ(world.center.removals, 0);
        EXPECT_TRUE(logs.texts("com.kolvane.app.Notifications")
                        .contains("reconcile skipped — authorization not granted"));
    }
}

// Berlin is one hour ahead of UTC in winter and two in summer. The missing 02:30 in March moves to
// 03:00 summer time, 01:00 UTC, the same instant as the third case. In October the first 02:30 is
// 00:30 UTC, while 03:00 is already winter time, 02:00 UTC.
TEST(ReminderSchedulerTest, ClockChangeDaysResolveToAnInstantThatExists) {
    struct Case {
        QDate day;
        int hour;
        int minute;
        QDateTime fires;
    };
    // 02:30 does not exist on 2025-03-30 (the clock jumps to 03:00) and
    // happens twice on 2025-10-26 (the first, summer one, counts).
    const QList<Case> cases{
        {QDate(2025, 3, 30), 2, 30, QDateTime(QDate(2025, 3, 30), QTime(1, 0), Qt::UTC)},
        {QDate(2025, 10, 26), 2, 30, QDateTime(QDate(2025, 10, 26), QTime(0, 30), Qt::UTC)},
        {QDate(2025, 3, 30), 3, 0, QDateTime(QDate(2025, 3, 30), QTime(1, 0), Qt::UTC)},
        {QDate(2025, 10, 26), 3, 0, QDateTime(QDate(2025, 10, 26), QTime(2, 0), Qt::UTC)},
    };
    for (const Case& c : cases) {
        const QDate next = c.day.addDays(1);
        // The world starts at 00:30 on the day of the change, so the tested time is still ahead
        // and gets offset 0.
        ReminderWorld world(berlin(c.day.year(), c.day.month(), c.day.day(), 0, 30));
        await(world.settings.setHourMinute(ReminderID::morningWeight, c.hour, c.minute));
        const UserNotificationRequest request =
            world.center.pending.value("reminder.morningWeight.d0");
        ASSERT_TRUE(request.fireDate.has_value());
        // QDateTime compares instants, so a UTC value can be checked against a fire date in
        // another time zone.
        EXPECT_EQ(*request.fireDate, c.fires)
            << request.fireDate->toString(Qt::ISODate).toStdString();
        // The next day is an ordinary one.
        EXPECT_EQ(world.center.pending.value("reminder.morningWeight.d1").fireDate,
                  berlin(next.year(), next.month(), next.day(), c.hour, c.minute));
    }
}

TEST(ReminderSchedulerTest, OverlappingReconcilesEndWithOneRequestPerIdentifier) {
    ReminderWorld world;
    // The small delay in adding makes a run pause between requests, which lets the two runs
    // interleave.
    world.center.addDelayMs = 1;
    // A QCoro task starts running when it is created, so both runs are under way before the first
    // await.
    QCoro::Task<> first = world.scheduler.reconcile();
    QCoro::Task<> second = world.scheduler.reconcile();
    await(std::move(first));
    await(std::move(second));
    // Both runs use the same identifiers, and a later request replaces the earlier one: 27 remain,
    // not 54. Each run makes one removal call, hence the 2 below.
    EXPECT_EQ(world.pendingIds().size(), 27);
    EXPECT_EQ(world.center.removals, 2);

    // A reminder switched off while a run is under way ends up without
    // requests of the later run; requests that the earlier run added before
    // the switch stay (the union of both runs).
    QCoro::Task<> running = world.scheduler.reconcile();
    // Switching the reminder off starts a reconcile of its own, which overlaps the one already
    // running.
    await(world.settings.setEnabled(ReminderID::dinnerPlan, false));
    await(std::move(running));
    for (const QString& id : idsOf(ReminderID::dinnerPlan, {0, 1, 2, 3, 4, 5, 6}))
        EXPECT_FALSE(world.center.pending.contains(id)) << id.toStdString();
}

// The nudge for a day with an open plan fires at 09:00 on the following day and has the day in its
// identifier, so a later call for the same day can find and withdraw it.
TEST(ReminderSchedulerTest, OpenPlanNudge) {
    const QString today = QStringLiteral("2025-03-10");
    const QString nudge = ReminderScheduler::nudgeIdentifier(today);
    ReminderWorld world;

    await(world.scheduler.updateOpenPlanNudge(true, today));
    const UserNotificationRequest request = world.center.pending.value(nudge);
    EXPECT_EQ(nudge, "reminder.openPlanNudge.2025-03-10");
    EXPECT_EQ(request.fireDate, berlin(2025, 3, 11, 9, 0));
    EXPECT_EQ(request.title, "Kolvane");
    EXPECT_EQ(request.body, "Did you eat your planned meals?");
    // The payload carries the planned day, 10 March, and not the day on which the nudge fires.
    EXPECT_EQ(request.userInfo,
              (QVariantMap{{"deepLinkDate", today}, {"kind", QStringLiteral("openPlanNudge")}}));

    // No longer open: withdrawn, nothing new.
    await(world.scheduler.updateOpenPlanNudge(false, today));
    EXPECT_TRUE(world.center.pending.isEmpty());

    // Two days ago: its 09:00 has passed; a stale one is still withdrawn.
    const QString old = ReminderScheduler::nudgeIdentifier("2025-03-08");
    // The nudge for 8 March would have fired on 9 March at 09:00, before the world's present. The
    // old request is planted by hand to show that withdrawal does not depend on a new one being
    // scheduled.
    world.center.pending.insert(old, {old, "Kolvane", "stale"});
    await(world.scheduler.updateOpenPlanNudge(true, "2025-03-08"));
    EXPECT_TRUE(world.center.pending.isEmpty());

    // Not a day, or no permission: nothing scheduled.
    await(world.scheduler.updateOpenPlanNudge(true, "2025-3-10"));
    // As with reconcile, the denial counts only once the authorization store has been refreshed.
    world.center.status = NotificationAuthorizationStatus::denied;
    await(world.authorization.refresh());
    await(world.scheduler.updateOpenPlanNudge(true, today));
    EXPECT_TRUE(world.center.pending.isEmpty());
}

// Setting a state equal to the stored one emits nothing, so two calls give one signal. Clearing a
// stored state is a change and gives the second.
TEST(ReminderSchedulerTest, AnEqualStateDoesNotNotifyAndSignOutForgetsIt) {
    ReminderWorld world;
    QSignalSpy changed(&world.scheduler, &ReminderScheduler::lastSeenDayStateChanged);
    world.scheduler.setLastSeenDayState(stateOf("2025-03-10", {entry("lunch", true)}));
    world.scheduler.setLastSeenDayState(stateOf("2025-03-10", {entry("lunch", true)}));
    EXPECT_EQ(changed.size(), 1);
    world.scheduler.clearLastSeenDayState();
    EXPECT_EQ(changed.size(), 2);
    EXPECT_FALSE(world.scheduler.lastSeenDayState().has_value());
}
