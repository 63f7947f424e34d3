// The food-estimate records: defaults for missing or null members, strict
// enumerations, and the local identities of ingredient lines and items.

#include "food/EstimateEndpoints.h"

#include <gtest/gtest.h>

namespace {

// Bad input surfaces as an exception, which `fails` below turns into a result. Tests that expect
// good input call this directly, so an unexpected throw fails them.
template <class T>
T decode(const QByteArray& json) {
    return JsonReader::parse(json).read<T>();
}

// Only a DecodingError counts as the expected failure; any other exception passes through and
// fails the calling test.
template <class T>
bool fails(const QByteArray& json) {
    try {
        decode<T>(json);
    } catch (const DecodingError&) {
        return true;
    }
    return false;
}

// The closing brace is left off so that tests can append members, which means that the text is not
// valid JSON until one is added. The full portion is the per-100 g values times 4.2 for 420 g, for
// example 95 * 4.2 = 399 kcal.
const QByteArray minimalProposal = R"({"name":"Stew","fullQuantityG":420,
    "per100g":{"kcal":95,"proteinG":8,"carbsG":6,"fatG":4},
    "fullPortion":{"kcal":399,"proteinG":33.6,"carbsG":25.2,"fatG":16.8})";

// `members` comes without a leading comma or outer braces and must not be empty, since a comma
// right before the closing brace is not valid JSON.
QByteArray proposalWith(const QByteArray& members) {
    return minimalProposal + "," + members + "}";
}

} // namespace

TEST(EstimateRecordsTest, ProposalDefaultsWhenMembersAreMissingOrNull) {
    const auto bare = decode<ProposeFoodEstimateResponse>(minimalProposal + "}");
    EXPECT_TRUE(bare.ok);
    EXPECT_EQ(bare.confidence, EstimateConfidence::low);
    EXPECT_TRUE(bare.assumptions.isEmpty() && bare.dupCandidates.isEmpty() && bare.items.isEmpty());
    EXPECT_FALSE(bare.kcalBalanceWarning || bare.weightSource || bare.itemTotalG);
    EXPECT_EQ(bare.fullPortion.fatG, 16.8);
    // Comparing whole records covers every defaulted member at once. It works because `items` is
    // empty on both sides: decoded items carry fresh ids and would never compare equal.
    EXPECT_EQ(decode<ProposeFoodEstimateResponse>(proposalWith(
                  R"("ok":null,"confidence":null,"assumptions":null,"kcalBalanceWarning":null,
                     "dupCandidates":null,"weightSource":null,"items":null,"itemTotalG":null)")),
              bare);

    // The values differ from the defaults, such as false for `ok` and "medium" for `confidence`,
    // so a member that was skipped in decoding would show.
    const auto full = decode<ProposeFoodEstimateResponse>(proposalWith(
        R"("ok":false,"confidence":"medium","assumptions":["lean beef"],
           "kcalBalanceWarning":{"computed":380,"stated":399,"deviationPct":4.8},
           "dupCandidates":[{"id":"f1","name":"Beef stew","brand":null}],
           "weightSource":"user_stated","itemTotalG":420,
           "items":[{"name":"beef","amountG":150,"kcalPer100g":180,"proteinPer100g":26,
                     "carbsPer100g":0,"fatPer100g":8,
                     "contribution":{"kcal":270,"proteinG":39,"carbsG":0,"fatG":12}}])"));
    EXPECT_FALSE(full.ok);
    EXPECT_EQ(full.confidence, EstimateConfidence::medium);
    // The wire spelling is "user_stated"; the camel-case form is rejected in the next test.
    EXPECT_EQ(full.weightSource, EstimateWeightSource::userStated);
    EXPECT_EQ(full.kcalBalanceWarning->deviationPct, 4.8);
    EXPECT_FALSE(full.dupCandidates[0].brand);
    // The sample's figures agree with each other: 150 g at 26 g of protein per 100 g gives 39 g.
    EXPECT_EQ(full.items[0].contribution->proteinG, 39);
}

TEST(EstimateRecordsTest, StrictMembersFailTheWholeAnswer) {
    using Envelope = ToolEnvelope<ProposeFoodEstimateResponse>;
    // Each entry spoils one member of an otherwise complete proposal: an unknown level, wrong
    // letter case, the enumerator's own spelling, a string for a boolean, an item without
    // "amountG" and a warning without "deviationPct". Optional members may be missing or null, but
    // a malformed one is not replaced by its default.
    for (const QByteArray& members :
         {QByteArray(R"("confidence":"high")"), QByteArray(R"("confidence":"Medium")"),
          QByteArray(R"("weightSource":"userStated")"), QByteArray(R"("ok":"yes")"),
          QByteArray(R"("items":[{"name":"beef","kcalPer100g":1,"proteinPer100g":1,
                                  "carbsPer100g":1,"fatPer100g":1}])"),
          QByteArray(R"("kcalBalanceWarning":{"computed":380,"stated":399})")})
        EXPECT_TRUE(fails<Envelope>(proposalWith(members))) << members.constData();
    // Here "fullPortion" is missing, and unlike the optional members it has no default.
    EXPECT_TRUE(fails<Envelope>(R"({"name":"Stew","fullQuantityG":420,
        "per100g":{"kcal":95,"proteinG":8,"carbsG":6,"fatG":4}})"));
    // An answer with "error" decodes without throwing although all the proposal's members are
    // missing, so a reported error stays distinct from a malformed answer.
    const auto failed = decode<Envelope>(R"({"error":"no_targets_set"})");
    EXPECT_EQ(failed.error, QStringLiteral("no_targets_set"));

    using Analysis = ToolEnvelope<AnalyzeFoodEstimateResponse>;
    const auto analysis = decode<Analysis>(R"({"name":"Soup","fullQuantityG":300,
        "proteinPer100g":3,"carbsPer100g":5,"fatPer100g":2,"kcalPer100g":50})");
    EXPECT_TRUE(analysis.value->ok);
    EXPECT_EQ(analysis.value->confidence, EstimateConfidence::low);
    // The body matches the accepted one above except for "confidence", so that member alone causes
    // the failure.
    EXPECT_TRUE(fails<Analysis>(R"({"name":"Soup","fullQuantityG":300,"proteinPer100g":3,
        "carbsPer100g":5,"fatPer100g":2,"kcalPer100g":50,"confidence":"high"})"));
    EXPECT_TRUE(fails<Analysis>(R"({"name":"Soup","fullQuantityG":300})"));

    using Confirm = ToolEnvelope<ConfirmFoodEstimateResponse>;
    EXPECT_EQ(decode<Confirm>(R"({"foodId":"f1","foodName":"Stew","created":true,"entryId":"e1",
                                  "date":"2026-03-05"})")
                  .value,
              (ConfirmFoodEstimateResponse{QStringLiteral("f1"), QStringLiteral("Stew"), true,
                                           QStringLiteral("e1"), QStringLiteral("2026-03-05")}));
    // Only "created" is left out compared with the body accepted above; it is required, not taken
    // as false.
    EXPECT_TRUE(
        fails<Confirm>(R"({"foodId":"f1","foodName":"Stew","entryId":"e1","date":"2026-03-05"})"));
}

// The id is made locally at decoding and takes part in equality, so two lines with the same
// content remain distinct.
TEST(EstimateRecordsTest, IngredientLinesAndItemsHaveTheirOwnIdentity) {
    const QByteArray json = R"({"name":"rice"})";
    const auto first = decode<EstimateIngredient>(json);
    const auto second = decode<EstimateIngredient>(json);
    EXPECT_FALSE(first.amountG || first.amountDescription);
    EXPECT_NE(first, second);
    EXPECT_NE(first.id, second.id);
    // Neither the local id nor the unset amounts are written out.
    EXPECT_EQ(first.toJson(), (QJsonObject{{QStringLiteral("name"), QStringLiteral("rice")}}));

    // Sent and read back: the same line apart from its local id.
    EstimateIngredient line;
    line.name = QStringLiteral("rice");
    line.amountG = 120;
    line.amountDescription = QStringLiteral("a cup");
    EstimateIngredient back = JsonReader(line.toJson()).read<EstimateIngredient>();
    EXPECT_NE(back, line);
    // With the id copied over, equality shows that the name and both amounts survived the round
    // trip.
    back.id = line.id;
    EXPECT_EQ(back, line);

    const QByteArray item = R"({"name":"beef","amountG":150,"kcalPer100g":180,
        "proteinPer100g":26,"carbsPer100g":0,"fatPer100g":8})";
    EXPECT_NE(decode<EstimateItem>(item).id, decode<EstimateItem>(item).id);
}
