#include "BackendCallsTest.h"
#include "support/QtPrinters.h"

#include <QJsonArray>

#include <gtest/gtest.h>

// The stand-in's one catch-up rule: a slot waits for catch-up once its time
// has passed and it is neither done nor skipped; a day with slots is settled
// when every slot, of any kind, is done or skipped.

namespace {

class CatchUpRuleTest : public BackendCallsTest {
protected:
    QStringList waiting(const std::string& token, const QString& date) {
        QStringList ids;
        for (const QJsonValue& slot : day(token, date)["catchUpSlots"].toArray())
            ids.append(slot["slotId"].toString());
        return ids;
    }
    // A meal slot of the account's day structure; its id.
    QString addMeal(const std::string& token, const QString& name, const QString& time) {
        const Answer added = call("POST", "/api/tools/update-day-slot",
                                  {{"action", "add"},
                                   {"slotType", "meal"},
                                   {"name", name},
                                   {"mealType", name.toLower()},
                                   {"usualTime", time}},
                                  token);
        EXPECT_EQ(added.status, 200) << added.body;
        return added.json["slot"]["id"].toString();
    }
};

class DemoCatchUpTest : public BackendCallsTest {
protected:
    DemoCatchUpTest()
        : BackendCallsTest(/*seedDemoDays=*/true) {}
};

} // namespace

TEST_F(CatchUpRuleTest, SlotsWaitOnceTheirTimeHasPassedUntilAnswered) {
    const std::string token = signIn("ada@example.com");
    const QString breakfast = addMeal(token, "Breakfast", "08:00");
    const QString lunch = addMeal(token, "Lunch", "12:30");
    const QString dinner = addMeal(token, "Dinner", "19:00");
    EXPECT_TRUE(waiting(token, today).isEmpty()); // 07:30: nothing is due yet
    EXPECT_EQ(day(token, today)["daySettled"], false);

    backend.advance(5 * 3600 + 1800); // 13:00
    EXPECT_EQ(waiting(token, today), QStringList({breakfast, lunch}));

    const Answer skipped =
        call("POST", "/api/tools/skip-slot", {{"slotId", breakfast}, {"date", today}}, token);
    EXPECT_EQ(skipped.status, 200) << skipped.body;
    EXPECT_EQ(waiting(token, today), QStringList({lunch}));

    // Every slot of an earlier day has had its time.
    const QString yesterday =
        QDate::fromString(today, Qt::ISODate).addDays(-1).toString(Qt::ISODate);
    EXPECT_EQ(waiting(token, yesterday), QStringList({breakfast, lunch, dinner}));
    EXPECT_EQ(day(token, yesterday)["daySettled"], false);
    for (const QString& slot : {breakfast, lunch, dinner})
        call("POST", "/api/tools/skip-slot", {{"slotId", slot}, {"date", yesterday}}, token);
    EXPECT_TRUE(waiting(token, yesterday).isEmpty());
    EXPECT_EQ(day(token, yesterday)["daySettled"], true);
}

TEST_F(CatchUpRuleTest, ASlotOfAnyKindStillAheadHoldsTheDayOpen) {
    const std::string token = signIn("ada@example.com");
    const QString lunch = addMeal(token, "Lunch", "12:30");
    const Answer added = call("POST", "/api/tools/update-day-slot",
                              {{"action", "add"},
                               {"slotType", "stretching"},
                               {"name", "Wind down"},
                               {"usualTime", "22:00"}},
                              token);
    ASSERT_EQ(added.status, 200) << added.body;
    const QString windDown = added.json["slot"]["id"].toString();
    backend.advance(5 * 3600 + 1800); // 13:00
    call("POST", "/api/tools/skip-slot", {{"slotId", lunch}, {"date", today}}, token);
    // Every meal is answered, but the evening's slot is still up next.
    EXPECT_TRUE(waiting(token, today).isEmpty());
    EXPECT_EQ(day(token, today)["daySettled"], false);
    call("POST", "/api/tools/skip-slot", {{"slotId", windDown}, {"date", today}}, token);
    EXPECT_EQ(day(token, today)["daySettled"], true);
}

TEST_F(CatchUpRuleTest, AMealAnsweredAsPlannedWaitsNoLongerWhileAFoodWithoutAmountStaysPlanned) {
    const std::string token = signIn("ada@example.com");
    const QString lunch = addMeal(token, "Lunch", "12:30");
    backend.advance(5 * 3600 + 1800); // 13:00
    // Lunch holds one food with an amount and one without, both only planned.
    const Answer added =
        call("POST", "/api/tools/add-meal-entries",
             {{"entries",
               QJsonArray{
                   QJsonObject{{"foodId", "food-chicken"}, {"mealType", "lunch"}, {"amountG", 150}},
                   QJsonObject{{"foodId", "food-banana"}, {"mealType", "lunch"}}}},
              {"date", today}},
             token);
    ASSERT_EQ(added.status, 200) << added.body;
    QString sized;
    QString unsized;
    for (const QJsonValue& entry : day(token, today)["plan"].toObject()["entries"].toArray())
        (entry.toObject().contains("amountG") ? sized : unsized) = entry["id"].toString();
    ASSERT_FALSE(sized.isEmpty());
    ASSERT_FALSE(unsized.isEmpty());
    const auto setEaten = [&](const QString& id, bool eaten) {
        const Answer answer = call(
            "POST", "/api/tools/update-meal-entries",
            {{"edits",
              QJsonArray{QJsonObject{{"id", id}, {"changes", QJsonObject{{"verified", eaten}}}}}}},
            token);
        ASSERT_EQ(answer.status, 200) << answer.body;
    };
    const auto lunchState = [&] {
        for (const QJsonValue& slot : day(token, today)["slots"].toArray()) {
            if (slot["slotId"] == lunch)
                return slot["state"].toString();
        }
        return QString();
    };
    ASSERT_NO_FATAL_FAILURE(setEaten(sized, false));
    ASSERT_NO_FATAL_FAILURE(setEaten(unsized, false));
    EXPECT_EQ(waiting(token, today), QStringList({lunch}));

    // "Yes it was" logs the food with an amount, the only one it can: lunch
    // is answered, and the day with it.
    const Answer verified =
        call("POST", "/api/tools/verify-meal-entries", {{"ids", QJsonArray{sized}}}, token);
    ASSERT_EQ(verified.status, 200) << verified.body;
    EXPECT_TRUE(waiting(token, today).isEmpty());
    EXPECT_EQ(lunchState(), "done");
    EXPECT_EQ(day(token, today)["daySettled"], true);

    // Its undo brings the question back; without the food with an amount,
    // nothing of lunch is eaten and it still waits.
    ASSERT_NO_FATAL_FAILURE(setEaten(sized, false));
    EXPECT_EQ(waiting(token, today), QStringList({lunch}));
    const Answer deleted =
        call("POST", "/api/tools/delete-meal-entries", {{"ids", QJsonArray{sized}}}, token);
    ASSERT_EQ(deleted.status, 200) << deleted.body;
    EXPECT_EQ(waiting(token, today), QStringList({lunch}));
    EXPECT_EQ(lunchState(), "upcoming");
}

TEST_F(DemoCatchUpTest, AnAnsweredCheckInWaitsNoLongerWhileTheSlotLeftStillDoes) {
    const std::string token = signIn("ada@example.com");
    const Answer added = call("POST", "/api/tools/update-day-slot",
                              {{"action", "add"},
                               {"slotType", "checkup"},
                               {"name", "Early check-in"},
                               {"usualTime", "07:10"}},
                              token);
    ASSERT_EQ(added.status, 200) << added.body;
    const QString checkIn = added.json["slot"]["id"].toString();
    const auto waiting = [&] {
        QStringList ids;
        for (const QJsonValue& slot : day(token, today)["catchUpSlots"].toArray())
            ids.append(slot["slotId"].toString());
        return ids;
    };
    // 07:30: the seeded snack and the new check-in wait; the banner says 2.
    ASSERT_EQ(waiting(), QStringList({"slot-demo-snack", checkIn}));

    // The check-in's form saves an answer (energy shows in every check-in):
    // the check-in is answered and the banner follows with the one left.
    const Answer logged =
        call("POST", "/api/tools/log-checkup",
             {{"localDate", today},
              {"checkins", QJsonArray{QJsonObject{{"fieldKey", "energy"}, {"value", "7"}}}}},
             token);
    ASSERT_EQ(logged.status, 200) << logged.body;
    EXPECT_EQ(waiting(), QStringList({"slot-demo-snack"}));
    EXPECT_EQ(day(token, today)["daySettled"], false);

    // Skipping the last one leaves nothing waiting.
    call("POST", "/api/tools/skip-slot", {{"slotId", "slot-demo-snack"}, {"date", today}}, token);
    EXPECT_TRUE(waiting().isEmpty());
}

TEST_F(DemoCatchUpTest, ASlotInAStateOfItsOwnHoldsTheDayOpenUntilAnswered) {
    const std::string token = signIn("ada@example.com");
    const auto slotsIn = [&](const char* state) {
        QStringList ids;
        for (const QJsonValue& slot : day(token, today)["slots"].toArray()) {
            if (slot["state"] == QLatin1String(state))
                ids.append(slot["slotId"].toString());
        }
        return ids;
    };
    // Every slot still ahead skipped: the evening check-in, in progress (a
    // state the app does not know), is the one slot left unanswered.
    for (const QString& slot : slotsIn("upcoming")) {
        const Answer skipped =
            call("POST", "/api/tools/skip-slot", {{"slotId", slot}, {"date", today}}, token);
        ASSERT_EQ(skipped.status, 200) << skipped.body;
    }
    ASSERT_TRUE(slotsIn("upcoming").isEmpty());
    EXPECT_EQ(slotsIn("in_progress"), QStringList({"slot-evening-checkup"}));
    EXPECT_EQ(day(token, today)["daySettled"], false);

    call("POST", "/api/tools/skip-slot", {{"slotId", "slot-evening-checkup"}, {"date", today}},
         token);
    EXPECT_EQ(day(token, today)["daySettled"], true);
}
