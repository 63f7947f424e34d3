// The stand-in backend's day structure: the three routes, and the day's slots
// built from the structure and its weekday overrides.

#include "BackendCallsTest.h"
#include "day/DayState.h"
#include "net/JsonReader.h"

#include <QDate>

#include <algorithm>

namespace {

// Runs on the base fixture's default settings, under which a new account starts with no slots, as
// the first test checks. What a test finds in the structure was therefore put there by the test
// itself, so exact list comparisons hold.
class DayStructureRoutesTest : public BackendCallsTest {
protected:
    // Posts to a tool route and expects status 200, also for refusals, because those arrive as an
    // error object in a 200 answer. The check is an EXPECT, so on another status the test runs on
    // with whatever JSON came back. A request that should give another status, such as the 401
    // below, has to use call() directly.
    QJsonObject tool(const std::string& route, const QJsonObject& body, const std::string& token) {
        const Answer answer = call("POST", "/api/tools/" + route, body, token);
        EXPECT_EQ(answer.status, 200) << answer.body;
        return answer.json;
    }
    // Flattens the day's slots to name@time in the order the answer lists them, so one comparison
    // covers names, times and sort order. A slot whose usualTime is not a string shows a dash:
    // Lunch added without a time reads Lunch@-.
    QStringList slotNames(const std::string& token, const QString& date) {
        QStringList names;
        for (const QJsonValue& slot : day(token, date)["slots"].toArray())
            names.append(slot["name"].toString() + QLatin1Char('@') +
                         slot["usualTime"].toString(QStringLiteral("-")));
        return names;
    }
    // The next date (from today) that falls on `weekday` (1 = Monday).
    QString next(int weekday) const {
        // Today itself counts: on a Wednesday next(3) returns today, otherwise the loop steps at
        // most six days. It relies on today being a valid date, since an invalid QDate reports
        // weekday 0 and stays invalid under addDays, so the condition would never be met.
        QDate date = QDate::fromString(today, QStringLiteral("yyyy-MM-dd"));
        while (date.dayOfWeek() != weekday)
            date = date.addDays(1);
        return date.toString(QStringLiteral("yyyy-MM-dd"));
    }
};

// Starts its accounts with the demo content. It has no tool() helper, so its tests use call() and
// look at the status themselves where it matters.
class DemoDayStructureRoutesTest : public BackendCallsTest {
protected:
    DemoDayStructureRoutesTest()
        : BackendCallsTest(/*seedDemoDays=*/true) {}
};

} // namespace

TEST_F(DayStructureRoutesTest, ANewUserHasNoStructureAndTheDayFollowsEveryEdit) {
    const std::string token = signIn("ada@example.com");
    EXPECT_EQ(tool("get-day-structure", {}, token), (QJsonObject{{"slots", QJsonArray{}}}));
    EXPECT_TRUE(day(token, today)["slots"].toArray().isEmpty());

    const QString breakfast = tool("update-day-slot",
                                   {{"action", "add"},
                                    {"slotType", "meal"},
                                    {"name", "Breakfast"},
                                    {"usualTime", "08:00"},
                                    {"mealType", "breakfast"}},
                                   token)
                                  .value("slot")
                                  .toObject()
                                  .value("id")
                                  .toString();
    const QString lunch =
        tool("update-day-slot", {{"action", "add"}, {"slotType", "meal"}, {"name", "Lunch"}}, token)
            .value("slot")
            .toObject()
            .value("id")
            .toString();
    ASSERT_FALSE(breakfast.isEmpty());
    ASSERT_FALSE(lunch.isEmpty());
    EXPECT_EQ(slotNames(token, today), (QStringList{"Breakfast@08:00", "Lunch@-"}));

    tool("update-day-slot", {{"action", "rename"}, {"slotId", lunch}, {"name", "Brunch"}}, token);
    // Without a weekday the edit changes the slot's base values, which hold on days that have no
    // override. With a weekday, as in the calls below, only that weekday's override is touched and
    // the base stays: breakfast keeps 08:00 and gets 09:30 on Wednesdays.
    tool("update-day-slot", {{"action", "changeTime"}, {"slotId", lunch}, {"usualTime", "11:00"}},
         token);
    // Wednesdays only: a later breakfast; Saturdays: no lunch.
    tool("update-day-slot",
         {{"action", "changeTime"},
          {"slotId", breakfast},
          {"usualTime", "09:30"},
          {"weekday", "WED"}},
         token);
    tool("update-day-slot", {{"action", "hide"}, {"slotId", lunch}, {"weekday", "SAT"}}, token);
    // Breakfast was added first and so leads the list until here; 0 for lunch and 1 for breakfast
    // swap them.
    tool("update-day-slot", {{"action", "reorder"}, {"slotId", lunch}, {"sortOrder", 0}}, token);
    tool("update-day-slot", {{"action", "reorder"}, {"slotId", breakfast}, {"sortOrder", 1}},
         token);

    const QJsonArray structure = tool("get-day-structure", {}, token)["slots"].toArray();
    ASSERT_EQ(structure.size(), 2);
    EXPECT_EQ(structure[0]["name"], "Brunch");
    EXPECT_EQ(
        structure[1]["weekdayOverrides"].toArray(),
        (QJsonArray{QJsonObject{{"weekday", "WED"}, {"usualTime", "09:30"}, {"hidden", false}}}));
    const DayState state = DayState::fromJson(JsonReader(day(token, next(3))));
    ASSERT_TRUE(state.slots_);
    EXPECT_EQ(state.slots_->size(), 2);
    // Wednesday takes the 09:30 override, Saturday drops the hidden lunch but keeps breakfast at
    // its base time, and Monday, with no override, shows both base values.
    EXPECT_EQ(slotNames(token, next(3)), (QStringList{"Brunch@11:00", "Breakfast@09:30"}));
    EXPECT_EQ(slotNames(token, next(6)), (QStringList{"Breakfast@08:00"}));
    EXPECT_EQ(slotNames(token, next(1)), (QStringList{"Brunch@11:00", "Breakfast@08:00"}));

    EXPECT_EQ(tool("remove-day-slot", {{"slotId", lunch}}, token),
              (QJsonObject{{"removed", true}, {"slotId", lunch}}));
    EXPECT_EQ(slotNames(token, next(1)), (QStringList{"Breakfast@08:00"}));
}

TEST_F(DayStructureRoutesTest, RefusalsComeInTheEnvelopeAndChangeNothing) {
    const std::string token = signIn("ada@example.com");
    const std::string other = signIn("bob@example.com");
    const QString id =
        tool("update-day-slot", {{"action", "add"}, {"slotType", "meal"}, {"name", "Lunch"}}, token)
            .value("slot")
            .toObject()
            .value("id")
            .toString();
    struct Case {
        const char* route;
        QJsonObject body;
        QString error;
    };
    // Each body fails one check only: the 25:00 case carries a valid name and the weekday case a
    // valid time, so the expected error is the one reported. Weekday names are case-sensitive: WED
    // is accepted above, wed is refused here.
    const QList<Case> cases{
        {"update-day-slot", {{"action", "add"}, {"slotType", "meal"}}, "missing_name"},
        {"update-day-slot",
         {{"action", "add"}, {"slotType", "meal"}, {"name", " "}},
         "missing_name"},
        {"update-day-slot",
         {{"action", "add"}, {"slotType", "meal"}, {"name", "X"}, {"usualTime", "25:00"}},
         "invalid_usualTime"},
        {"update-day-slot", {{"action", "fly"}, {"slotId", id}}, "unknown_action"},
        {"update-day-slot",
         {{"action", "rename"}, {"slotId", "nope"}, {"name", "X"}},
         "slot_not_found"},
        {"update-day-slot",
         {{"action", "changeTime"}, {"slotId", id}, {"usualTime", "07:00"}, {"weekday", "wed"}},
         "invalid_weekday"},
        {"update-day-slot",
         {{"action", "reorder"}, {"slotId", id}, {"sortOrder", -1}},
         "invalid_sortOrder"},
        {"remove-day-slot", {{"slotId", "nope"}}, "slot_not_found"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(tool(c.route, c.body, token), error(c.error)) << c.route;
    // Another user's slot is not theirs to touch.
    EXPECT_EQ(tool("remove-day-slot", {{"slotId", id}}, other), error("slot_not_found"));
    // One slot is left after nine refusals: the refused adds left none behind and neither removal
    // took the real one.
    EXPECT_EQ(tool("get-day-structure", {}, token)["slots"].toArray().size(), 1);
    EXPECT_EQ(call("POST", "/api/tools/get-day-structure").status, 401);
}

// A new account's structure and demo week are seeded on first use, also
// when that use is a change: its very first request may save a plan, and a
// refused one changes nothing.
TEST_F(DemoDayStructureRoutesTest, ANewAccountsFirstRequestMaySaveAPlan) {
    const auto plan = [&](const QString& foodId) {
        return QJsonObject{
            {"planDate", today},
            {"meals",
             QJsonArray{QJsonObject{{"foodId", foodId}, {"mealType", "snack"}, {"amountG", 170}}}}};
    };
    const std::string token = signIn("ada@example.com");
    // Nothing may be requested between sign-in and this commit. Reading the day or the structure
    // first would itself be the first use and seed the account, and the case where a change has to
    // do so would go untested.
    const Answer committed =
        call("POST", "/api/tools/commit-meal-plan", plan("food-greek-yogurt"), token);
    ASSERT_EQ(committed.status, 200) << committed.body;
    EXPECT_FALSE(committed.json["planId"].toString().isEmpty()) << committed.body;
    QStringList planned;
    for (const QJsonValue& entry : day(token, today)["plan"].toObject()["entries"].toArray())
        planned.append(entry["id"].toString());
    // Checks containment, not equality, since the day's plan can also hold entries from the seeded
    // demo week.
    for (const QJsonValue& id : committed.json["entryIds"].toArray())
        EXPECT_TRUE(planned.contains(id.toString())) << id.toString().toStdString();

    const std::string other = signIn("bob@example.com");
    const Answer refused = call("POST", "/api/tools/commit-meal-plan", plan("no-such-food"), other);
    ASSERT_EQ(refused.status, 200) << refused.body;
    EXPECT_EQ(refused.json, error("food_not_found"));
    EXPECT_EQ(
        call("POST", "/api/tools/get-day-structure", {}, other).json["slots"].toArray().size(), 7);
}

TEST_F(DemoDayStructureRoutesTest, TheDemoWeekKeepsItsSlotsAsAStructureTheUserCanEdit) {
    const std::string token = signIn("ada@example.com");
    const QJsonArray structure =
        call("POST", "/api/tools/get-day-structure", {}, token).json["slots"].toArray();
    ASSERT_EQ(structure.size(), 7);
    EXPECT_EQ(structure[0]["id"], "slot-morning-checkup");
    // Today also holds the seeded catch-up snack, a slot of that day alone.
    EXPECT_EQ(day(token, today)["slots"].toArray().size(), 8);

    call("POST", "/api/tools/remove-day-slot", {{"slotId", "slot-wind-down"}}, token);
    const QJsonArray daySlots = day(token, today)["slots"].toArray();
    EXPECT_EQ(daySlots.size(), 7);
    // The demo's states and checkup keys survive the move into the structure.
    const auto morning = std::find_if(daySlots.begin(), daySlots.end(), [](const QJsonValue& slot) {
        // Day slots carry the structure slot's id under slotId, while the structure's own entries
        // above carry it under id.
        return slot["slotId"] == "slot-morning-checkup";
    });
    ASSERT_NE(morning, daySlots.end());
    EXPECT_EQ(morning->toObject()["checkupSlotKey"], "morning");
    // Skipping still works on structure slots.
    EXPECT_EQ(
        call("POST", "/api/tools/skip-slot", {{"slotId", "slot-lunch"}, {"date", today}}, token)
            .status,
        200);
}
