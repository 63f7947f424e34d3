// The stand-in backend's training routes: the catalogue, logging and undoing
// training on a day, and the day's suggestion on a day with a training slot.

#include "BackendCallsTest.h"
#include "day/DayState.h"
#include "net/JsonReader.h"

#include <QDate>

namespace {

class TrainingRoutesTest : public BackendCallsTest {
protected:
    TrainingRoutesTest()
        : BackendCallsTest(/*seedDemoDays=*/true) {}

    // Tomorrow: the demo week has logged no training there yet.
    const QString tomorrow =
        QDate::fromString(today, "yyyy-MM-dd").addDays(1).toString("yyyy-MM-dd");

    QString slotState(const std::string& token, const QString& slotId) {
        for (const QJsonValue& slot : day(token, tomorrow)["slots"].toArray()) {
            if (slot["slotId"] == slotId)
                return slot["state"].toString();
        }
        return {};
    }
};

TEST_F(TrainingRoutesTest, TrainingIsListedLoggedAndUndone) {
    const std::string token = signIn("ada@example.com");
    const Answer types = call("POST", "/api/tools/list-training-types", {}, token);
    ASSERT_EQ(types.status, 200);
    const QJsonArray list = types.json["types"].toArray();
    ASSERT_FALSE(list.isEmpty());
    EXPECT_EQ(list[0]["name"], "Running");
    EXPECT_EQ(list[0]["sheetValueKind"], "minutes");
    EXPECT_TRUE(types.json["categories"].toArray().contains("Cardio"));

    // The day with a training slot carries a suggestion the app reads.
    const DayState before = DayState::fromJson(JsonReader(day(token, tomorrow)));
    ASSERT_TRUE(before.trainingSuggestion.has_value());
    ASSERT_TRUE(before.trainingSuggestion->ranked.has_value());
    EXPECT_EQ(before.trainingSuggestion->ranked->size(), list.size());
    EXPECT_EQ(slotState(token, "slot-training"), "upcoming");

    const Answer logged =
        call("POST", "/api/tools/log-training",
             {{"localDate", tomorrow},
              {"sessions", QJsonArray{QJsonObject{{"type", "Running"}, {"durationMins", 30}},
                                      QJsonObject{{"type", "Squats"}}}}},
             token);
    ASSERT_EQ(logged.status, 200) << logged.body;
    const QJsonArray sessions = logged.json["sessions"].toArray();
    ASSERT_EQ(sessions.size(), 2);
    EXPECT_EQ(sessions[0]["durationMins"], 30);
    EXPECT_EQ(slotState(token, "slot-training"), "done");
    const QJsonArray training = day(token, tomorrow)["training"].toArray();
    EXPECT_EQ(training.size(), 2);

    // Someone else cannot delete it; the owner can.
    const Answer foreign = call("POST", "/api/tools/delete-training",
                                {{"ids", QJsonArray{sessions[0]["id"], sessions[1]["id"]}}},
                                signIn("bob@example.com"));
    EXPECT_EQ(foreign.json["deletedCount"], 0);
    const Answer undone = call("POST", "/api/tools/delete-training",
                               {{"ids", QJsonArray{sessions[0]["id"], sessions[1]["id"]}}}, token);
    EXPECT_EQ(undone.json["deletedCount"], 2);
    EXPECT_EQ(slotState(token, "slot-training"), "upcoming");

    // Refusals come in the envelope.
    EXPECT_EQ(call("POST", "/api/tools/log-training",
                   {{"localDate", "tomorrow"}, {"sessions", QJsonArray{}}}, token)
                  .json.contains("error"),
              true);
    EXPECT_EQ(call("POST", "/api/tools/log-training",
                   {{"localDate", today}, {"sessions", QJsonArray{QJsonObject{{"type", " "}}}}},
                   token)
                  .json.contains("error"),
              true);
    EXPECT_EQ(call("POST", "/api/tools/list-training-types", {}, "bad-token").status, 401);
}

} // namespace
