/*
 * Checks day-screen models from two sides: what a model holds after a call, and which requests and
 * haptics the call left behind. The request tests set an answer per path first, await the call,
 * let follow-up work settle, and then read the fake world's list of requests. Looped request cases
 * build a new world per turn, so their counts start from nothing, whereas the haptics record is
 * static and has to be cleared before it is compared. The last test uses a settings file and a
 * hand-driven scheduler instead of the backend.
 */
#include "day/DayCompleteModel.h"
#include "day/DayScreenWorld.h"
#include "day/DayTypeChoice.h"
#include "day/RepeatTomorrowModel.h"
#include "net/APIError.h"
#include "platform/Haptics.h"
#include "support/Await.h"

#include <gtest/gtest.h>

// The repeat card's copy, the day type switch and the day-complete
// acknowledgement, over the fake backend and a real settings file.

TEST(DayCardModelsTest, SameAsTodayReportsTheCopyAndRevalidatesOnlyWhenMealsWereCopied) {
    struct Case {
        const char* what;
        int status;
        QJsonObject answer;
        // No value means the copy failed and left no count. A 200 answer without a "copied" field
        // still succeeds and reads as 0.
        std::optional<qint64> copied;
        bool failed;
        bool revalidates;
    };
    const QList<Case> cases{
        {"three meals", 200, {{"copied", 3}, {"strategy", "copy"}}, 3, false, true},
        {"nothing to copy", 200, {{"copied", 0}}, 0, false, false},
        {"no count", 200, {{"strategy", "copy"}}, 0, false, false},
        {"a refusal", 200, {{"error", "Nothing logged"}}, std::nullopt, true, false},
        {"a server error", 500, {}, std::nullopt, true, false},
    };
    for (const Case& c : cases) {
        // The record outlives a loop turn. Without clearing it, the light impact of an earlier
        // success would still be found in the refusal cases, which expect none.
        Haptics::clearRecorded();
        DayScreenWorld world;
        const QString today = world.today();
        world.answer("/api/tools/repeat-day", c.status, c.answer);
        RepeatTomorrowModel model(&world.dayState, &world.api, &world.clock, today);
        await(model.copy());
        // The reload of the day state is not part of what copy() is awaited for, so it gets time
        // to arrive. Counting at once could miss the one request expected, or pass the zero cases
        // too early.
        DayScreenWorld::settle(100);
        EXPECT_EQ(model.copied(), c.copied) << c.what;
        EXPECT_EQ(model.errorText().has_value(), c.failed) << c.what;
        EXPECT_FALSE(model.inFlight()) << c.what;
        // The haptic follows success, not the number of meals: copying 0 meals still plays it,
        // though it causes no reload.
        EXPECT_EQ(Haptics::recorded().contains(QStringLiteral("impact.light")), !c.failed)
            << c.what;
        const auto revalidations = world.requestsTo("/api/chat/day-state");
        EXPECT_EQ(revalidations.size(), c.revalidates ? 1u : 0u) << c.what;
        if (c.revalidates) {
            // The reload asks for tomorrow, the day that received the meals, not for the day the
            // card shows.
            EXPECT_NE(revalidations[0].target.find(world.offset(1).toStdString()),
                      std::string::npos);
        }
        const auto sent = world.requestsTo("/api/tools/repeat-day");
        ASSERT_EQ(sent.size(), 1u) << c.what;
        EXPECT_EQ(DayScreenWorld::bodyOf(sent[0]),
                  (QJsonObject{{"sourceDate", today}, {"targetDate", world.offset(1)}}))
            << c.what;
    }
    EXPECT_EQ(RepeatTomorrowModel::statusText(3), QStringLiteral("3 meals copied to tomorrow."));
    // The noun does not change with the count, so 1 also reads "meals".
    EXPECT_EQ(RepeatTomorrowModel::statusText(1), QStringLiteral("1 meals copied to tomorrow."));
}

TEST(DayCardModelsTest, ACopyRunsOnceAtATimeAndTargetsTheDayAfterItsOwn) {
    DayScreenWorld world;
    world.answer("/api/tools/repeat-day", 200, {{"copied", 2}});
    RepeatTomorrowModel model(&world.dayState, &world.api, &world.clock, world.today());
    // Both calls are made before either is awaited, so the second finds the first still in flight
    // and ends without a request of its own.
    auto first = model.copy();
    auto second = model.copy(); // a double tap
    await(std::move(first));
    await(std::move(second));
    EXPECT_EQ(world.requestsTo("/api/tools/repeat-day").size(), 1u);

    // After midnight the card still shows yesterday: the copy goes onto the
    // day after it (today), not two days ahead.
    const QString shown = world.today();
    world.clock.advance(13 * 3600 * 1000);
    RepeatTomorrowModel late(&world.dayState, &world.api, &world.clock, shown);
    // The target is counted from the date given to the model, not from the clock. Once the clock
    // has passed midnight, offset(0) is the day after the one shown, and offset(1) would be a day
    // too far.
    EXPECT_EQ(late.targetDate(), world.offset(0));
    EXPECT_NE(late.targetDate(), world.offset(1));

    // A failure keeps the earlier count and adds the error line.
    world.answer("/api/tools/repeat-day", 500, {});
    await(model.copy());
    EXPECT_EQ(model.copied(), 2);
    EXPECT_EQ(model.errorText(),
              QStringLiteral("Could not copy. Check your connection and try again."));
}

TEST(DayCardModelsTest, DayTypeChipNamesTheDefaultTypeByItsTrainingFlag) {
    // Builds a day through the real decoder, so the chip sees the same state a backend answer
    // would give. The active name and id are set apart from the list of types, which lets a case
    // make them disagree.
    const auto state = [](const QString& activeName, const QString& activeId,
                          const QJsonArray& types, const QJsonValue& source) {
        QJsonObject day = DayJson::day("2024-03-04");
        day.insert("activeTargetType",
                   QJsonObject{{"id", activeId}, {"name", activeName}, {"description", ""}});
        day.insert("availableTargetTypes", types);
        // A null source leaves the key out altogether, which is how the cases passing {} test a
        // day without a source.
        if (!source.isNull())
            day.insert("activeTargetSource", source);
        return std::optional(DayJson::decode(day));
    };
    // isDefault is false throughout, so the labels expected below cannot come from that field.
    const auto type = [](const QString& id, const QString& name, bool infer) {
        return QJsonObject{{"id", id},
                           {"name", name},
                           {"description", "d"},
                           {"isDefault", false},
                           {"inferOnTraining", infer}};
    };
    struct Case {
        const char* what;
        std::optional<DayState> state;
        std::optional<QString> label;
    };
    // An active name of "default" in either case is replaced by a label from the type with the
    // active id. In the third case t1 has inference off, so the chip says "Rest day" although t2
    // has it on. With id t9 nothing matches and the label is "Rest day" too. The source adds the
    // ending: "inferred" and "explicit" have one, "default" has none.
    const QList<Case> cases{
        {"one type: no chip", state("Default", "t1", {type("t1", "Default", true)}, {}),
         std::nullopt},
        {"default with inference, inferred",
         state("DEFAULT", "t1", {type("t1", "Default", true), type("t2", "Rest", false)},
               "inferred"),
         QStringLiteral("Training day, auto-selected from training")},
        {"default without inference, explicit",
         state("default", "t1", {type("t1", "x", false), type("t2", "Rest", true)}, "explicit"),
         QStringLiteral("Rest day, set by you")},
        {"default matching no available id",
         state("Default", "t9", {type("t1", "x", true), type("t2", "y", true)}, "default"),
         QStringLiteral("Rest day")},
        {"another name is itself",
         state("Recovery", "t1", {type("t1", "Recovery", true), type("t2", "y", true)}, {}),
         QStringLiteral("Recovery")},
    };
    for (const Case& c : cases) {
        const auto chip = DayTypeChoice::chip(c.state);
        EXPECT_EQ(chip ? std::optional(chip->accessibleLabel) : std::nullopt, c.label) << c.what;
    }
    // No loaded day gives no chip.
    EXPECT_FALSE(DayTypeChoice::chip(std::nullopt));
}

TEST(DayCardModelsTest, ASwitchThatTheBackendRefusesFailsAndDoesNotReload) {
    struct Case {
        const char* what;
        int status;
        QJsonObject answer;
        bool ok;
    };
    // Status 200 alone does not decide. An "ok" of false or a non-empty error text fails the
    // switch, while a missing "ok" or an empty error text does not.
    const QList<Case> cases{
        {"switched",
         200,
         {{"ok", true}, {"localDate", "2025-03-04"}, {"targetTypeId", "t2"}},
         true},
        {"an answer without ok", 200, {{"targetTypeId", "t2"}}, true},
        {"ok false", 200, {{"ok", false}}, false},
        {"an error text", 200, {{"error", "Unknown target type"}}, false},
        {"an empty error text", 200, {{"error", ""}, {"ok", true}}, true},
        {"a server error", 500, {}, false},
    };
    for (const Case& c : cases) {
        DayScreenWorld world;
        world.serve(DayJson::day("2025-03-04"));
        world.answer("/api/tools/set-day-type", c.status, c.answer);
        bool succeeded = false;
        try {
            await(DayTypeChoice::switchDayType(&world.api, &world.dayState, "t2", "2025-03-04"));
            // Reached only when the await did not throw, so the flag separates a completed switch
            // from an APIError. An exception of another type is not caught here and fails the
            // test.
            succeeded = true;
        } catch (const APIError&) {
        }
        DayScreenWorld::settle();
        EXPECT_EQ(succeeded, c.ok) << c.what;
        // Nothing else in this test loads a day, so a loaded date shows that the switch itself
        // caused the reload.
        EXPECT_EQ(world.dayState.loadedDate() == QStringLiteral("2025-03-04"), c.ok) << c.what;
        const auto sent = world.requestsTo("/api/tools/set-day-type");
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(DayScreenWorld::bodyOf(sent[0]),
                  (QJsonObject{{"targetTypeId", "t2"}, {"date", "2025-03-04"}}));
    }
}

TEST(DayCardModelsTest, ASettledDayIsAcknowledgedOncePerDayAcrossRelaunches) {
    Haptics::clearRecorded();
    AppDataSandbox sandbox;
    const QString file = sandbox.path(QStringLiteral("defaults.cbor"));
    ManualClock clock;
    ManualScheduler scheduler(clock);
    {
        // The inner scope ends the settings object and both cards before the same file is opened
        // again, which stands in for quitting and relaunching the app.
        UserDefaults defaults(file);
        DayCompleteModel card(&defaults, &scheduler);
        card.appeared(QStringLiteral("2025-03-14"), false);
        EXPECT_TRUE(card.celebrate());
        scheduler.advance(1399);
        EXPECT_TRUE(card.celebrate());
        // 1399 ms plus this one make 1400 ms, the moment the burst ends.
        scheduler.advance(1);
        EXPECT_FALSE(card.celebrate());
        card.appeared(QStringLiteral("2025-03-14"), false); // shown again
        EXPECT_FALSE(card.celebrate());

        // Reduce motion: the key and the haptic, no burst.
        DayCompleteModel other(&defaults, &scheduler);
        other.appeared(QStringLiteral("2025-03-15"), true);
        EXPECT_FALSE(other.celebrate());
    }
    // Two haptics for three appearances: one for each new day, and none when the 14th was shown
    // again.
    EXPECT_EQ(Haptics::recorded(), (QStringList{QStringLiteral("notification.success"),
                                                QStringLiteral("notification.success")}));
    UserDefaults relaunched(file);
    EXPECT_EQ(relaunched.boolValue(QStringLiteral("dayComplete_2025-03-14")), true);
    EXPECT_EQ(relaunched.boolValue(QStringLiteral("dayComplete_2025-03-15")), true);
    DayCompleteModel card(&relaunched, &scheduler);
    card.appeared(QStringLiteral("2025-03-15"), false);
    // The 15th was acknowledged under reduced motion without a burst. Its stored key still counts,
    // so the burst is not made up for later when motion is allowed.
    EXPECT_FALSE(card.celebrate());
    EXPECT_EQ(Haptics::recorded().size(), 2);
    EXPECT_EQ(DayCompleteModel::accessibleLabel(5, true),
              QStringLiteral("Day settled. 5 in a row. Targets hit today."));
    // A streak of 0 drops the "in a row" sentence instead of reading out a zero.
    EXPECT_EQ(DayCompleteModel::accessibleLabel(0, false),
              QStringLiteral("Day settled. Targets were a bit off today. That is fine."));
}
