// The stand-in backend's routes behind adding foods by hand: the eaten-history
// search, the recent foods that seed the device's list, and the AI food search
// from a photo.

#include "BackendCallsTest.h"

#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

// Logs foods for signed-in users through the tool route, then reads them back through the search
// and recent routes. The entries live in the backend under the account of the token, so each read
// depends on what was logged earlier in the same test. The second test covers replies to a photo,
// to text that cannot be read and to an unknown food.
class ManualAddRoutesTest : public BackendCallsTest {
protected:
    // Checks both the status and the body, because a tool can answer 200 and still carry an error.
    // A failed ASSERT only leaves this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE to
    // stop the test too.
    void log(const std::string& token, const QString& foodId, const QString& date) {
        const Answer added =
            call("POST", "/api/tools/add-meal-entries",
                 {{"entries", QJsonArray{QJsonObject{{"foodId", foodId}, {"mealType", "lunch"}}}},
                  {"date", date}},
                 token);
        ASSERT_EQ(added.status, 200) << added.body;
        ASSERT_FALSE(added.json.contains("error")) << added.body;
    }
};

TEST_F(ManualAddRoutesTest, HistoryAndRecentFoodsAreTheUsersOwnLoggedFoods) {
    const std::string ada = signIn("ada@example.com");
    const std::string bob = signIn("bob@example.com");
    // Ada's two foods fall on different days, which fixes their order. Bob's bread shares the
    // banana's date, so only its owner can keep it out of her results.
    ASSERT_NO_FATAL_FAILURE(log(ada, "food-oats", "2026-03-01"));
    ASSERT_NO_FATAL_FAILURE(log(ada, "food-banana", "2026-03-02"));
    ASSERT_NO_FATAL_FAILURE(log(bob, "food-bread", "2026-03-02"));

    struct Case {
        std::string query;
        QStringList ids;
    };
    // Queries go into the URL as written, so they must already be percent-encoded. The last one
    // decodes to the single text "oats&q=banana", which matches nothing; splitting after decoding
    // would yield a second q.
    const QList<Case> cases = {
        {"OAT", {"food-oats"}},              // any letter case
        {"a", {"food-banana", "food-oats"}}, // newest first
        {"bread", {}},                       // another user's food
        {"oats%26q%3Dbanana", {}},           // one value, not two parameters
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        const Answer found = call("GET", "/api/foods/eaten-history?q=" + c.query, {}, ada);
        ASSERT_EQ(found.status, 200) << found.body;
        QStringList ids;
        for (const QJsonValue& food : found.json["results"].toArray()) {
            ids.append(food["foodId"].toString());
            EXPECT_FALSE(food["name"].toString().isEmpty());
        }
        // Comparing whole lists also catches a wrong order, a duplicate or an extra food.
        EXPECT_EQ(ids, c.ids);
    }

    const Answer recent = call("GET", "/api/foods/recent?limit=1", {}, ada);
    ASSERT_EQ(recent.status, 200) << recent.body;
    const QJsonArray foods = recent.json["foods"].toArray();
    // Ada has two recent foods, so a single result shows that the limit was applied, and the
    // banana of 2026-03-02 must win over the oats of 2026-03-01.
    ASSERT_EQ(foods.size(), 1);
    EXPECT_EQ(foods[0]["foodId"], "food-banana");
    EXPECT_EQ(foods[0]["lastUsedAt"], "2026-03-02");
    EXPECT_EQ(foods[0]["kcalPer100g"], 89);
}

TEST_F(ManualAddRoutesTest, APhotoReadsAsACannedTermAndUnreadableTextIsRefused) {
    const std::string token = signIn("ada@example.com");
    const Answer photo =
        call("POST", "/api/tools/parse-food-search", {{"imageKey", "uploads/u1/photo.jpg"}}, token);
    ASSERT_EQ(photo.status, 200) << photo.body;
    EXPECT_EQ(photo.json["terms"][0]["term"], "oats");
    EXPECT_EQ(photo.json["terms"][0]["preselectedFoodId"], "food-oats");

    const Answer unreadable =
        call("POST", "/api/tools/parse-food-search", {{"text", "unreadable"}}, token);
    EXPECT_EQ(unreadable.status, 200);
    // The refusal comes with status 200, so only the body tells it from a result.
    EXPECT_EQ(unreadable.json, error("analysis_failed"));

    const Answer unknown =
        call("POST", "/api/tools/add-meal-entries",
             {{"entries", QJsonArray{QJsonObject{{"foodId", "food-nope"}, {"mealType", "lunch"}}}}},
             token);
    EXPECT_TRUE(unknown.json.contains("error")) << unknown.body;
}

} // namespace
