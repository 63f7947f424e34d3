/*
 * Checks how the reminder settings are read from the defaults file and how changes get back into
 * it. The reading tests write raw keys through one UserDefaults, let it go, and build the store on
 * a second one opened on the same file. The tests of changes use a ReminderWorld and follow the
 * order of change, write and rebuild through the reconcile callback.
 */
#include "ReminderWorld.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

using namespace reminders_test;
using Config = RemindersSettingsStore::Config;

TEST(RemindersSettingsStoreTest, ReadsEachStoredKeyOnItsOwn) {
    struct Case {
        const char* name;
        std::function<void(UserDefaults&)> store;
        RemindersSettingsStore::Configs expected;
    };
    const RemindersSettingsStore::Configs defaults{{ReminderID::morningWeight, {true, 7, 30}},
                                                   {ReminderID::breakfast, {true, 9, 0}},
                                                   {ReminderID::lunch, {true, 13, 0}},
                                                   {ReminderID::dinnerPlan, {true, 17, 0}}};
    // Replaces one reminder in a copy of the defaults, so a case also checks that the stored keys
    // leave the other three reminders alone.
    const auto with = [&](ReminderID reminder, Config config) {
        RemindersSettingsStore::Configs configs = defaults;
        configs[reminder] = config;
        return configs;
    };
    const QList<Case> cases{
        {"nothing stored", [](UserDefaults&) {}, defaults},
        {"false and hour 0 kept",
         [](UserDefaults& d) {
             // Both false and 0 are real values and not signs of a missing key. Taken as missing,
             // they would give a reminder that is on at 9:00.
             d.setBool("reminders.v1.reminder.breakfast.enabled", false);
             d.setInteger("reminders.v1.reminder.breakfast.hour", 0);
         },
         with(ReminderID::breakfast, {false, 0, 0})},
        {"only the hour",
         [](UserDefaults& d) { d.setInteger("reminders.v1.reminder.lunch.hour", 12); },
         with(ReminderID::lunch, {true, 12, 0})},
        {"text as the minute",
         [](UserDefaults& d) {
             // Text is not converted even where it reads like a number: the minute stays 30, not
             // 45, and the reminder stays on.
             d.setString("reminders.v1.reminder.morningWeight.minute", "45");
             d.setString("reminders.v1.reminder.morningWeight.enabled", "false");
         },
         defaults},
    };
    for (const Case& c : cases) {
        QTemporaryDir dir;
        const QString file = dir.filePath("UserDefaults.cbor");
        {
            // The block ends this object's life before the file is opened again, so the values
            // have to come from the file.
            UserDefaults stored(file);
            c.store(stored);
        }
        UserDefaults defaultsFile(file);
        ManualClock clock(berlin(2025, 3, 10, 8, 0));
        RemindersSettingsStore store(defaultsFile, clock);
        EXPECT_EQ(store.configs(), c.expected) << c.name;
    }
}

TEST(RemindersSettingsStoreTest, AnOutOfRangeTimeFallsBackOnTheDefaultWithALogLine) {
    QTemporaryDir dir;
    const QString file = dir.filePath("UserDefaults.cbor");
    {
        UserDefaults stored(file);
        // The fallback works field by field: 99 gives way to the default 30 while the hour 6 is
        // kept, which makes 6:30.
        stored.setInteger("reminders.v1.reminder.morningWeight.minute", 99);
        stored.setInteger("reminders.v1.reminder.morningWeight.hour", 6);
        // The hours 24 and -1 lie just outside 0 to 23, while the minute 59 below is still in
        // range and is kept.
        stored.setInteger("reminders.v1.reminder.lunch.hour", 24);
        stored.setInteger("reminders.v1.reminder.breakfast.hour", -1);
        stored.setInteger("reminders.v1.reminder.dinnerPlan.minute", 59);
    }
    UserDefaults defaultsFile(file);
    ManualClock clock(berlin(2025, 3, 10, 8, 0));
    // Capturing starts before the store is made, so lines logged during its construction are
    // caught as well.
    LogCapture logs;
    RemindersSettingsStore store(defaultsFile, clock);
    EXPECT_EQ(store.configs(),
              (RemindersSettingsStore::Configs{{ReminderID::morningWeight, {true, 6, 30}},
                                               {ReminderID::breakfast, {true, 9, 0}},
                                               {ReminderID::lunch, {true, 13, 0}},
                                               {ReminderID::dinnerPlan, {true, 17, 59}}}));
    // One line comes for each bad value, in the order of the reminders and not of the writes:
    // breakfast is before lunch although lunch was stored first. The valid 6 and 59 leave no line.
    EXPECT_EQ(logs.texts(QStringLiteral("com.kolvane.app.RemindersSettings")),
              (QStringList{QStringLiteral("reminders.v1.reminder.morningWeight.minute is 99, out "
                                          "of range: using the default 30"),
                           QStringLiteral("reminders.v1.reminder.breakfast.hour is -1, out of "
                                          "range: using the default 9"),
                           QStringLiteral("reminders.v1.reminder.lunch.hour is 24, out of range: "
                                          "using the default 13")}));
}

TEST(RemindersSettingsStoreTest, AChangeIsWrittenBeforeTheRebuildAndSurvivesARestart) {
    ReminderWorld world;
    UserDefaults* defaults = &world.defaults;
    // Stays empty until the callback has run, so a rebuild that did not happen cannot pass for a
    // stored false.
    std::optional<bool> writtenWhenRebuilt;
    world.settings.setReconcile([&]() -> QCoro::Task<> {
        // Opens the file afresh in the middle of the change, because the object in memory could
        // show the new value before it is on disk.
        writtenWhenRebuilt =
            UserDefaults(defaults->filePath()).boolValue("reminders.v1.reminder.breakfast.enabled");
        co_return;
    });
    await(world.settings.setEnabled(ReminderID::breakfast, false));
    // Checked before the later changes, which run the callback again and overwrite this value.
    EXPECT_EQ(writtenWhenRebuilt, false);
    await(world.settings.setTime(ReminderID::dinnerPlan, QTime(18, 45)));
    await(world.settings.setEnabled(ReminderID::breakfast, true));

    UserDefaults reread(world.settingsFile);
    RemindersSettingsStore restarted(reread, world.clock);
    EXPECT_EQ(restarted.config(ReminderID::breakfast), (Config{true, 9, 0}));
    EXPECT_EQ(restarted.config(ReminderID::dinnerPlan), (Config{true, 18, 45}));
    EXPECT_EQ(restarted.time(ReminderID::morningWeight), QTime(7, 30));
    EXPECT_EQ(reread.integerValue("reminders.v1.reminder.dinnerPlan.minute"), 45);
}

TEST(RemindersSettingsStoreTest, TwoQuickChangesAreBothKeptWhileRebuildsOverlap) {
    ReminderWorld world;
    // A wait in each add suspends a rebuild that has requests to add, so the first can still be
    // under way when the second change comes.
    world.center.addDelayMs = 1;
    // A QCoro task starts when it is called and not when it is awaited, so both changes are made
    // before either rebuild is waited for.
    QCoro::Task<> off = world.settings.setEnabled(ReminderID::lunch, false);
    QCoro::Task<> later = world.settings.setHourMinute(ReminderID::lunch, 14, 15);
    // Both setters must change the config before they first suspend, and setting the time must not
    // bring back the old true.
    EXPECT_EQ(world.settings.config(ReminderID::lunch), (Config{false, 14, 15}));
    await(std::move(off));
    await(std::move(later));
    EXPECT_EQ(world.reconciles, 2);
    // Lunch is off for both rebuilds, so neither may leave a request for it behind, whichever ends
    // last.
    EXPECT_FALSE(world.center.pending.contains("reminder.lunch.d1"));
}
