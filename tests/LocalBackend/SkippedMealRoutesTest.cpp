// The stand-in backend with its demo day: a meal the user skipped reads
// skipped only while nothing eaten counts there, whichever route put the
// eaten food in it.

#include "BackendCallsTest.h"
#include "support/QtPrinters.h"

#include <QJsonArray>
#include <QJsonObject>

#include <functional>

namespace {

class SkippedMealRoutesTest : public BackendCallsTest {
protected:
    SkippedMealRoutesTest()
        : BackendCallsTest(/*seedDemoDays=*/true) {}

    QString slotState(const std::string& token, const QString& slotId) {
        for (const QJsonValue& slot : day(token, today)["slots"].toArray()) {
            if (slot["slotId"] == slotId)
                return slot["state"].toString();
        }
        return {};
    }
    QString entryOf(const std::string& token, const QString& mealType, const QString& foodId) {
        for (const QJsonValue& entry : day(token, today)["plan"].toObject()["entries"].toArray()) {
            if (entry["mealType"] == mealType && entry["food"].toObject()["id"] == foodId)
                return entry["id"].toString();
        }
        return {};
    }
    void post(const std::string& token, const std::string& path, const QJsonObject& body) {
        const Answer answer = call("POST", path, body, token);
        ASSERT_EQ(answer.status, 200) << answer.body;
        ASSERT_FALSE(answer.json.contains("error")) << answer.body;
    }
    void skip(const std::string& token, const QString& slotId) {
        post(token, "/api/tools/skip-slot", {{"slotId", slotId}, {"date", today}});
    }
};

TEST_F(SkippedMealRoutesTest, ASkippedMealWithFoodEatenInItNoLongerReadsSkipped) {
    const std::string token = signIn("ada@example.com");
    ASSERT_EQ(slotState(token, "slot-lunch"), "skipped"); // the demo skipped lunch
    ASSERT_NO_FATAL_FAILURE(skip(token, "slot-dinner"));
    ASSERT_EQ(slotState(token, "slot-dinner"), "skipped");
    const QString salmon = entryOf(token, "dinner", "food-salmon");
    ASSERT_FALSE(salmon.isEmpty());

    struct Case {
        const char* how;
        QString slotId;
        std::function<void()> eat;
    };
    const QList<Case> cases = {
        {"a food logged for the meal", "slot-lunch",
         [&] {
             post(token, "/api/tools/add-meal-entries",
                  {{"entries",
                    QJsonArray{QJsonObject{
                        {"foodId", "food-chicken"}, {"mealType", "lunch"}, {"amountG", 150}}}},
                   {"date", today}});
         }},
        {"a planned food marked eaten", "slot-dinner",
         [&] {
             post(token, "/api/tools/verify-meal-entries", {{"ids", QJsonArray{salmon}}});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        ASSERT_NO_FATAL_FAILURE(c.eat());
        EXPECT_NE(slotState(token, c.slotId), "skipped");
    }

    // Eating elsewhere leaves a skipped meal alone; an eaten entry moved
    // into it counts as eating there.
    ASSERT_NO_FATAL_FAILURE(skip(token, "slot-demo-snack"));
    ASSERT_EQ(slotState(token, "slot-demo-snack"), "skipped");
    post(token, "/api/tools/add-meal-entries",
         {{"entries", QJsonArray{QJsonObject{
                          {"foodId", "food-banana"}, {"mealType", "breakfast"}, {"amountG", 120}}}},
          {"date", today}});
    EXPECT_EQ(slotState(token, "slot-demo-snack"), "skipped");
    const QString banana = entryOf(token, "breakfast", "food-banana");
    ASSERT_FALSE(banana.isEmpty());
    post(token, "/api/tools/update-meal-entries",
         {{"edits", QJsonArray{QJsonObject{{"id", banana},
                                           {"changes", QJsonObject{{"mealType", "snack"}}}}}}});
    EXPECT_NE(slotState(token, "slot-demo-snack"), "skipped");
}

} // namespace
