// The stand-in backend's food estimates: the canned analysis, the proposal
// worked out from the numbers sent, and the confirmation that logs it.

#include "BackendCallsTest.h"

#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

// Drives the food estimate routes over the backend's HTTP calls: a description is analyzed, its
// numbers become a proposal, and a confirmation stores the food and logs it. Each test signs in
// for a token and alters its own copy of the body from soup(). The proposal and analysis refusals
// checked here arrive as status 200 with an "error" code in the JSON, so a status check alone
// proves little. What a confirmation wrote is read back through the day's totals and the
// dupCandidates of a later proposal.
class EstimateRoutesTest : public BackendCallsTest {
protected:
    // The numbers are chosen to agree: 350 g at 88 kcal per 100 g is 308 kcal, and the macros give
    // 4*6 + 4*11 + 9*2 = 86 per 100 g, close enough to raise no energy warning. Changing one of
    // them shifts the sums expected further down.
    static QJsonObject soup() {
        return {{"name", "Lentil soup"}, {"fullQuantityG", 350}, {"proteinPer100g", 6},
                {"carbsPer100g", 11},    {"fatPer100g", 2},      {"kcalPer100g", 88},
                {"date", "2026-03-02"}};
    }
};

TEST_F(EstimateRoutesTest, AnalysisReadsADescriptionAndRefusesWhatItCannotRead) {
    const std::string token = signIn("ada@example.com");
    const Answer read = call("POST", "/api/tools/analyze-food-estimate",
                             {{"description", "a bowl of lentil soup"}}, token);
    ASSERT_EQ(read.status, 200) << read.body;
    EXPECT_EQ(read.json["name"], "Lentil soup");
    EXPECT_GT(read.json["fullQuantityG"].toDouble(), 0);

    // A body with no description at all gets the same answer as one that can't be read.
    for (const QJsonObject& body :
         {QJsonObject{{"description", "unreadable scribble"}}, QJsonObject{}}) {
        const Answer refused = call("POST", "/api/tools/analyze-food-estimate", body, token);
        ASSERT_EQ(refused.status, 200) << refused.body;
        EXPECT_EQ(refused.json["error"], "analysis_failed");
    }
}

TEST_F(EstimateRoutesTest, AProposalAppliesOverridesNotesAndFlagsAnUnbalancedEnergy) {
    const std::string token = signIn("ada@example.com");
    QJsonObject body = soup();
    // Replaces the 350 g of the base body, which stays in the request beside it.
    body["overrideFullQuantityG"] = 400;
    body["overrideKcalPer100g"] = 60; // 4*6 + 4*11 + 9*2 = 86 from the macros
    body["correctionNote"] = "no cream";
    body["assumptions"] = QJsonArray{"A medium bowl."};
    const Answer proposed = call("POST", "/api/tools/propose-food-estimate", body, token);
    ASSERT_EQ(proposed.status, 200) << proposed.body;
    EXPECT_EQ(proposed.json["fullQuantityG"].toDouble(), 400);
    EXPECT_EQ(proposed.json["per100g"]["kcal"].toDouble(), 60);
    // 60 kcal per 100 g over 400 g is 240; both overrides must apply to reach it, since 350 g
    // would give 210.
    EXPECT_EQ(proposed.json["fullPortion"]["kcal"].toDouble(), 240);
    // The correction note is added after the assumptions sent, which keep their place.
    EXPECT_EQ(proposed.json["assumptions"].toArray(),
              QJsonArray({"A medium bowl.", "You said: no cream"}));
    EXPECT_EQ(proposed.json["weightSource"], "user_stated");
    // Both figures are for the full portion: 86 * 4 = 344 from the macros against 60 * 4 = 240
    // stated, far more than 15 % apart.
    EXPECT_EQ(proposed.json["kcalBalanceWarning"]["computed"].toDouble(), 344);
    EXPECT_EQ(proposed.json["kcalBalanceWarning"]["stated"].toDouble(), 240);

    // Within 15 %: no note.
    const Answer balanced = call("POST", "/api/tools/propose-food-estimate", soup(), token);
    // Here 86 against 88 per 100 g is a gap of about 2 %.
    EXPECT_FALSE(balanced.json.contains("kcalBalanceWarning")) << balanced.body;

    struct Refusal {
        QJsonObject body;
        QString code;
    };
    // Only the name differs from the accepted body, so it is the name that brings on this refusal.
    QJsonObject noTargets = soup();
    noTargets["name"] = "Soup with no targets";
    QJsonObject tooHeavy = soup();
    tooHeavy["fullQuantityG"] = 5001;
    QJsonObject missing = soup();
    // A missing energy value is refused, not counted as zero.
    missing.remove("kcalPer100g");
    for (const Refusal& r :
         {Refusal{noTargets, "no_targets_set"}, Refusal{tooHeavy, "invalid_input"},
          Refusal{missing, "invalid_input"}}) {
        const Answer refused = call("POST", "/api/tools/propose-food-estimate", r.body, token);
        ASSERT_EQ(refused.status, 200) << refused.body;
        EXPECT_EQ(refused.json["error"].toString(), r.code);
    }
}

TEST_F(EstimateRoutesTest, AConfirmedEstimateIsLoggedAndOfferedAsADuplicateNextTime) {
    const std::string token = signIn("ada@example.com");
    QJsonObject body = soup();
    // Confirming needs this flag; the end of the test sends the same body without it and is
    // refused.
    body["estimateAccepted"] = true;
    body["mealType"] = "lunch";
    const Answer confirmed = call("POST", "/api/tools/confirm-food-estimate", body, token);
    ASSERT_EQ(confirmed.status, 200) << confirmed.body;
    EXPECT_EQ(confirmed.json["foodName"], "Lentil soup");
    EXPECT_EQ(confirmed.json["date"], "2026-03-02");
    EXPECT_TRUE(confirmed.json["created"].toBool());
    const QString foodId = confirmed.json["foodId"].toString();

    const Answer day = call("GET", "/api/chat/day-state?date=2026-03-02", {}, token);
    ASSERT_EQ(day.status, 200) << day.body;
    EXPECT_TRUE(day.json["betaFeaturesEnabled"].toBool());
    // The whole portion is logged: 350 g at 88 kcal per 100 g is 308. The sum holds only while
    // nothing else is logged on that date for this account.
    EXPECT_NEAR(day.json["totals"]["kcal"].toDouble(), 308, 0.5);

    const Answer again = call("POST", "/api/tools/propose-food-estimate", soup(), token);
    const QJsonArray dups = again.json["dupCandidates"].toArray();
    ASSERT_FALSE(dups.isEmpty()) << again.body;
    // The candidate is the very food the confirmation created, matched by id and not just by name.
    EXPECT_EQ(dups[0]["id"].toString(), foodId);

    body.remove("estimateAccepted");
    EXPECT_EQ(call("POST", "/api/tools/confirm-food-estimate", body, token).json["error"],
              "invalid_input");
}

TEST_F(EstimateRoutesTest, AnEstimatedFoodIsItsOwnersAloneUntilMadePublic) {
    const std::string ada = signIn("ada-private@example.com");
    const std::string eve = signIn("eve-private@example.com");
    QJsonObject body = soup();
    body["name"] = "Ada's secret stew";
    body["estimateAccepted"] = true;
    body["mealType"] = "lunch";
    const Answer confirmed = call("POST", "/api/tools/confirm-food-estimate", body, ada);
    ASSERT_EQ(confirmed.status, 200) << confirmed.body;
    const QString foodId = confirmed.json["foodId"].toString();

    QJsonObject same = soup();
    same["name"] = "Ada's secret stew";
    // The owner finds it; another account neither finds it nor logs it by id.
    EXPECT_FALSE(call("POST", "/api/tools/propose-food-estimate", same, ada)
                     .json["dupCandidates"]
                     .toArray()
                     .isEmpty());
    EXPECT_TRUE(call("POST", "/api/tools/propose-food-estimate", same, eve)
                    .json["dupCandidates"]
                    .toArray()
                    .isEmpty());
    // Names the food by id, so it tests the logging route itself and not just what a search
    // reveals. The same body is sent by both accounts, which leaves the account as the only
    // difference between refusal and success.
    const QJsonObject entry{
        {"entries",
         QJsonArray{QJsonObject{{"foodId", foodId}, {"mealType", "lunch"}, {"amountG", 100}}}},
        {"date", "2026-03-02"}};
    const Answer stolen = call("POST", "/api/tools/add-meal-entries", entry, eve);
    EXPECT_EQ(stolen.json["error"], "food_not_found") << stolen.body;
    // The refusal must also leave nothing behind in the other account's day.
    const Answer eveDay = call("GET", "/api/chat/day-state?date=2026-03-02", {}, eve);
    EXPECT_EQ(eveDay.json["totals"]["kcal"].toDouble(), 0.0) << eveDay.body;
    EXPECT_EQ(call("POST", "/api/tools/add-meal-entries", entry, ada).status, 200);

    // Made public by its owner, it is everyone's to find and log.
    ASSERT_EQ(call("POST", "/api/tools/update-food",
                   {{"id", foodId}, {"changes", QJsonObject{{"isPublic", true}}}}, ada)
                  .status,
              200);
    EXPECT_FALSE(call("POST", "/api/tools/propose-food-estimate", same, eve)
                     .json["dupCandidates"]
                     .toArray()
                     .isEmpty());
    // The entry refused above now goes through unchanged, so the public flag alone made the
    // difference.
    EXPECT_EQ(call("POST", "/api/tools/add-meal-entries", entry, eve).json["createdCount"].toInt(),
              1);
}

} // namespace
