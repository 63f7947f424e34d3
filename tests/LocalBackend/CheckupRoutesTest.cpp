// The stand-in backend's checkup routes: the coach sheet's fields on a demo
// day, logged values and the slots' counts, weigh-ins, sleep, and the field
// editor's slot, order and training link.

#include "BackendCallsTest.h"
#include "day/DayState.h"
#include "net/JsonReader.h"

namespace {

// Fixture for routes that need existing data: the base class is asked to seed demo days, so a
// signed-in user already has checkup fields, slots and counts before a test logs anything.
class CheckupRoutesTest : public BackendCallsTest {
protected:
    CheckupRoutesTest()
        : BackendCallsTest(/*seedDemoDays=*/true) {}

    // Loads the day again on every call, so the count reflects whatever was posted just before. An
    // unknown slot key gives an empty object, whose "filled" reads as 0 through toInteger().
    QJsonObject slotCount(const std::string& token, const QString& slotKey) {
        for (const QJsonValue& slot :
             day(token, today)["checkupToday"].toObject()["slots"].toArray()) {
            if (slot["slotKey"] == slotKey)
                return slot.toObject();
        }
        return {};
    }
};

TEST_F(CheckupRoutesTest, ADemoDayCarriesTheSheetFieldsAndCountsWhatIsLogged) {
    const std::string token = signIn("ada@example.com");
    const DayState state = DayState::fromJson(JsonReader(day(token, today)));
    ASSERT_TRUE(state.checkupFieldDefs);
    EXPECT_EQ(state.checkupFieldDefs->source, DayCheckupFieldSource::sheet);
    // A set drops repeats, so a size of 3 below means three different input kinds occur, however
    // many fields share one.
    QSet<DayCheckupInputKind> kinds;
    bool linked = false;
    bool suggested = false;
    for (const DayCheckupField& field : state.checkupFieldDefs->fields) {
        kinds.insert(field.inputKind);
        linked = linked || field.trainingLink.has_value();
        suggested = suggested || field.trainingLinkSuggestion.has_value();
    }
    EXPECT_EQ(kinds.size(), 3);
    EXPECT_TRUE(linked);
    EXPECT_TRUE(suggested);
    ASSERT_TRUE(state.checkupToday);

    // Taken before logging because the demo day may already have morning values; the checks below
    // compare against this count and not a fixed number.
    const qint64 before = slotCount(token, "morning")["filled"].toInteger();
    const Answer logged =
        call("POST", "/api/tools/log-checkup",
             {{"localDate", today},
              {"checkins", QJsonArray{QJsonObject{{"fieldKey", "energy"}, {"value", "7"}}}}},
             token);
    ASSERT_EQ(logged.status, 200) << logged.body;
    EXPECT_EQ(logged.json["localDate"], today);
    EXPECT_EQ(slotCount(token, "morning")["filled"].toInteger(), before + 1);
    // Compared with 1 outright, which relies on the evening slot having nothing filled on a fresh
    // demo day.
    EXPECT_EQ(slotCount(token, "evening")["filled"].toInteger(), 1); // "energy" is in both

    // An empty value clears it.
    call("POST", "/api/tools/log-checkup",
         {{"localDate", today},
          {"checkins", QJsonArray{QJsonObject{{"fieldKey", "energy"}, {"value", ""}}}}},
         token);
    EXPECT_EQ(slotCount(token, "morning")["filled"].toInteger(), before);
}

TEST_F(CheckupRoutesTest, WeightsAndSleepAreCheckedAndStored) {
    const std::string token = signIn("ada@example.com");
    // Zero is refused as well as a negative weight. The refusal arrives with status 200 and an
    // error body, so a caller has to look at the body and not just at the status.
    for (const double bad : {0.0, -3.0}) {
        const Answer refused = call("POST", "/api/tools/log-weight", {{"weightKg", bad}}, token);
        EXPECT_EQ(refused.status, 200);
        EXPECT_EQ(refused.json, error("invalid_input")) << bad;
    }
    const Answer weighed = call("POST", "/api/tools/log-weight", {{"weightKg", 71.4}}, token);
    ASSERT_EQ(weighed.status, 200) << weighed.body;
    EXPECT_FALSE(weighed.json["id"].toString().isEmpty());
    EXPECT_EQ(day(token, today)["latestWeight"].toObject()["weightKg"], 71.4);

    EXPECT_EQ(
        call("POST", "/api/tools/log-daily-metrics", {{"sleepH", 7.5}, {"localDate", today}}, token)
            .json["sleepH"],
        7.5);
    // A local date that is no date is refused in the same way, although the sleep value itself is
    // the one accepted above.
    EXPECT_EQ(
        call("POST", "/api/tools/log-daily-metrics", {{"sleepH", 7.5}, {"localDate", "x"}}, token)
            .json,
        error("invalid_input"));
}

TEST_F(CheckupRoutesTest, TheEditorsSlotsOrderAndLinksComeBackWithTheDay) {
    const std::string token = signIn("ada@example.com");
    const QJsonArray before = day(token, today)["checkupFieldDefs"].toObject()["fields"].toArray();
    QJsonArray config;
    // Sends the fields back in reverse, so an order the backend ignored would show. With three
    // fields, i = 0 takes index 2 and i = 2 takes index 0. "mood" gets a slot of its own so that
    // the slots are proved to be stored per field.
    for (int i = 0; i < before.size(); ++i) {
        const QString key = before[before.size() - 1 - i]["key"].toString();
        config.append(QJsonObject{
            {"fieldKey", key}, {"slot", key == "mood" ? "morning" : "both"}, {"sortOrder", i}});
    }
    ASSERT_EQ(call("POST", "/api/checkup/field-config", {{"fields", config}}, token).status, 200);
    // An unknown slot fails the request with 400. The loop at the end still finds "mood" in the
    // morning, so the refused request changed nothing there.
    EXPECT_EQ(call("POST", "/api/checkup/field-config",
                   {{"fields", QJsonArray{QJsonObject{
                                   {"fieldKey", "mood"}, {"slot", "noon"}, {"sortOrder", 0}}}}},
                   token)
                  .status,
              400);
    // The link is sent as training type ids but comes back with the day as type names, hence
    // "training-cycling" here and "Cycling" below.
    ASSERT_EQ(call("POST", "/api/checkup/field-training-link",
                   {{"fieldKey", "walk_min"}, {"trainingTypeIds", QJsonArray{"training-cycling"}}},
                   token)
                  .status,
              200);

    const QJsonArray after = day(token, today)["checkupFieldDefs"].toObject()["fields"].toArray();
    ASSERT_EQ(after.size(), before.size());
    // The former last field now leads, which shows that sortOrder decides the order the day
    // returns.
    EXPECT_EQ(after[0]["key"], before[before.size() - 1]["key"]);
    for (const QJsonValue& field : after) {
        EXPECT_EQ(field["slot"], field["key"] == "mood" ? "morning" : "both");
        if (field["key"] == "walk_min") {
            EXPECT_EQ(field["trainingLink"]["typeNames"], QJsonArray{"Cycling"});
        }
    }
}

} // namespace
