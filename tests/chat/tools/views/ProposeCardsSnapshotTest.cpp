/*
 * Paints chat tool cards and the parsed search list from fixed payloads, several states to a
 * picture. Each test first prepares its data, either as JSON text run through the tool-output
 * parsers or as structs filled by hand, and then gives renderBoth a picture name and a builder
 * that returns a new widget tree. A state that needs interaction is reached by calling the card or
 * its model inside the builder, before the widget goes into the column. The assertions here guard
 * parsing; how the cards look is left to the pictures.
 */
#include "chat/tools/AssistantPartDispatch.h"
#include "chat/tools/ProposeRecipeOutput.h"
#include "chat/tools/views/CombinedSearchFoodsCard.h"
#include "chat/tools/views/DeactivateFoodCard.h"
#include "chat/tools/views/DeleteMealEntriesCard.h"
#include "chat/tools/views/LanguagePromptCard.h"
#include "chat/tools/views/ParsedFoodSearchList.h"
#include "chat/tools/views/ProposeFoodAddCard.h"
#include "chat/tools/views/ProposeFoodEstimateCard.h"
#include "chat/tools/views/ProposeRecipeCard.h"
#include "support/Snapshot.h"
#include "ui/Appearance.h"

#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>

// The cards and the parsed search list in their states, light and dark.
// With KOLVANE_SNAPSHOT_DIR set the pictures land there for review; either
// way the real widgets are laid out and painted.

namespace {

// Returns a host without a parent, so whoever receives it has to delete it. Adding a card to the
// layout makes it a child of the host, and deleting the host then deletes the cards too.
QWidget* stack(const QList<QWidget*>& cards) {
    auto* host = new QWidget;
    auto* layout = new QVBoxLayout(host);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);
    for (QWidget* card : cards)
        layout->addWidget(card);
    // The stretch takes up spare height at the bottom, so the cards keep their own heights instead
    // of being pulled apart.
    layout->addStretch(1);
    return host;
}

JSONValue json(const QByteArray& text) {
    return JSONValue::fromJson(JsonReader::parse(text));
}

} // namespace

TEST(ProposeCardsSnapshotTest, LanguagePrompt) {
    const LanguagePromptOutput payload{"es", "Spanish", "hola"};
    // The widgets are made inside the builder, so each call of it gets fresh ones; the payload
    // outside is just read.
    renderBoth(QStringLiteral("tool-card-language"), [&] {
        // No actions: every answer fails.
        const auto card = [&] {
            return new LanguagePromptCard(
                std::make_unique<LanguagePromptModel>(payload, CardActionsRef()));
        };
        auto* answered = card();
        answered->model()->askLater();
        auto* failed = card();
        failed->model()->switchLanguage(); // no actions: fails at once with its text
        // From left to right: an untouched prompt, one put off for later, and one whose switch
        // failed.
        return stack({card(), answered, failed});
    });
}

TEST(ProposeCardsSnapshotTest, RemovalReceipts) {
    renderBoth(QStringLiteral("tool-card-removals"), [] {
        // The first name is long enough to strain the row. The second entry has no name and weighs
        // 100.04, which the card writes as 100.0 g because the value is not whole.
        DeleteMealEntriesOutput two{
            2,
            {{"e1", "Greek yogurt, plain, whole milk, the big tub", 150, "brunch", "2025-03-04"},
             {"e2", "", 100.04, "snack", "2025-03-04"}}};
        // The last receipt counts 3 removals but lists no entries, the case in which a hint
        // replaces the rows.
        return stack({new DeactivateFoodCard(DeactivateFoodCard::Fields{{"food-1"}}),
                      new DeleteMealEntriesCard(DeleteMealEntriesCard::Fields{two}),
                      new DeleteMealEntriesCard(DeleteMealEntriesCard::Fields{{3, {}}})});
    });
}

TEST(ProposeCardsSnapshotTest, RecipePreview) {
    // The raw strings are joined into a single JSON object. The second ingredient has no foodId,
    // and "herbs" is left unresolved so that the preview has something to warn about.
    const auto recipe = ProposeRecipeOutput::fromToolOutput(json(
        R"({"name":"Baked salmon tray with potatoes, lemon and a lot of herbs","cookingMethod":"baked",)"
        R"("estimatedCookedWeightG":849.5,"perIngredient":[{"foodId":"s","foodName":"Salmon fillet",)"
        R"("amountG":400,"cookedG":320,"contribution":{"kcal":832,"proteinG":80,"carbsG":0,"fatG":52}},)"
        R"({"foodName":"Potatoes, waxy, peeled and cut into thin wedges for the tray","amountG":500,)"
        R"("cookedG":420,"contribution":{"kcal":385,"proteinG":10,"carbsG":85,"fatG":0.5}}],)"
        R"("unresolved":["herbs"],"totalMacros":{"kcal":1225.5,"proteinG":90.3,"carbsG":87.4,"fatG":52.6},)"
        R"("derivedPer100g":{"kcal":144.3,"proteinG":10.6,"carbsG":10.3,"fatG":6.2},"confidence":"high"})"));
    // Ends the test on a failed parse, before the optional is dereferenced below.
    ASSERT_TRUE(recipe);
    // A copy stripped of ingredients and unresolved names and set to low confidence, so the full
    // and the bare preview share the same name and totals.
    ProposeRecipeOutput bare = *recipe;
    bare.perIngredient.clear();
    bare.unresolvedCount = 0;
    bare.confidence = ProposeRecipeOutput::Confidence::low;
    renderBoth(QStringLiteral("tool-card-recipe-preview"), [&] {
        return stack({new ProposeRecipeCard({*recipe}), new ProposeRecipeCard({bare})});
    });
}

TEST(ProposeCardsSnapshotTest, FoodEstimate) {
    // Optional parts are present on one entry and absent on the next: the rice has no
    // contribution, and the second duplicate has no brand.
    const auto estimate = AssistantPartDispatch::proposeFoodEstimateModel(json(
        R"({"name":"Chicken curry","fullQuantityG":420,"per100g":{"kcal":106.2,"proteinG":7.4,"carbsG":9.5,"fatG":4.3},)"
        R"("fullPortion":{"kcal":446,"proteinG":31,"carbsG":40,"fatG":18},"confidence":"medium","weightSource":"user_stated",)"
        R"("items":[{"name":"Chicken thigh in sauce","amountG":180,"kcalPer100g":150,"proteinPer100g":15,"carbsPer100g":4,)"
        R"("fatPer100g":8,"contribution":{"kcal":270,"proteinG":27,"carbsG":7.2,"fatG":14.4}},)"
        R"({"name":"Basmati rice","amountG":149.5,"kcalPer100g":118,"proteinPer100g":2.5,"carbsPer100g":26,"fatPer100g":0.3}],)"
        R"("assumptions":["Coconut milk sauce.","A restaurant portion of rice.","Thigh, skin off."],)"
        R"("kcalBalanceWarning":{"computed":612.4,"stated":540.6,"deviationPct":13.3},)"
        R"("dupCandidates":[{"id":"d1","name":"Chicken curry","brand":"Corner Café"},{"id":"d2","name":"Curry bowl"}]})"));
    ASSERT_TRUE(estimate);
    // Every optional section is emptied on the copy, which shows the card with just its name,
    // quantities and macros.
    ProposeFoodEstimateResponse bare = *estimate;
    bare.items.clear();
    bare.assumptions.clear();
    bare.kcalBalanceWarning.reset();
    bare.dupCandidates.clear();
    bare.weightSource.reset();
    bare.confidence = EstimateConfidence::low;
    renderBoth(QStringLiteral("tool-card-food-estimate"), [&] {
        auto* open = new ProposeFoodEstimateCard({*estimate});
        // The estimate carries three assumptions, and a collapsed list shows two, so this card
        // differs from the first by the third one.
        open->toggleAssumptions();
        return stack(
            {new ProposeFoodEstimateCard({*estimate}), open, new ProposeFoodEstimateCard({bare})});
    });
}

TEST(ProposeCardsSnapshotTest, FoodAddProposal) {
    // The tool input supplies name and brand; the output supplies the macros and the duplicate
    // candidates.
    auto food = ProposeFoodAddOutput::fromTool(
        json(R"({"name":"Oat milk","brand":"Kolvane Pantry"})"),
        json(
            R"({"normalizedMacros":{"proteinG":1.04,"carbsG":6.5,"fatG":1.5,"calories":46},)"
            R"("dupCandidates":[{"id":"a","name":"Rolled oats","brand":"Kolvane Pantry"},{"id":"b","name":"Oat drink"}]})"));
    ASSERT_TRUE(food);
    renderBoth(QStringLiteral("tool-card-food-add"), [&] {
        // Each variant starts as a copy of an earlier one, so the order of these blocks matters:
        // guest and added come from open, addedPlain from added. A field set on open after the
        // copies would not reach them.
        ProposeFoodAddCard::Fields open;
        open.payload = *food;
        open.onConfirm = [](bool) {};
        ProposeFoodAddCard::Fields guest = open;
        guest.showVisibility = false;
        guest.isConfirmDisabled = true;
        ProposeFoodAddCard::Fields added = open;
        added.isAdded = true;
        added.confirmedFoodId = "food-new";
        added.onUpdateVisibility = [](bool) -> QCoro::Task<bool> { co_return true; };
        ProposeFoodAddCard::Fields addedPlain = added;
        // Without an update callback, an added food gets the plain added button rather than the
        // visibility chip.
        addedPlain.onUpdateVisibility = {};
        const auto card = [](const ProposeFoodAddCard::Fields& fields) {
            return new ProposeFoodAddCard(std::make_unique<ProposeFoodAddCardModel>(fields));
        };
        return stack({card(open), card(guest), card(added), card(addedPlain)});
    });
}

TEST(ProposeCardsSnapshotTest, CombinedSearch) {
    SearchFoodsOutput three{"oats", 3, {}};
    for (const char* name : {"Rolled oats", "Oat bran", "Oat milk, barista edition"})
        three.results.append({QString::fromLatin1(name), QString::fromLatin1(name),
                              QStringLiteral("Pantry"), 379, 13.2, 67.7, 6.5, std::nullopt,
                              SearchFoodsOutput::Source::user});
    // One row for each search state, plus a completed search with no results. The pending row has
    // no query yet.
    const QList<SearchFoodsRowModel> rows = {
        {"c1", "oats", SearchFoodsRowModel::Complete{three}},
        {"c2", "kale", SearchFoodsRowModel::Complete{{"kale", 0, {}}}},
        {"c3", "eggs", SearchFoodsRowModel::InFlight{}},
        {"c4", std::nullopt, SearchFoodsRowModel::Pending{}},
        {"c5", "rice", SearchFoodsRowModel::Failed{"timeout"}},
    };
    // This setting is shared by the whole process. It is switched on before a card is built and
    // off after the painting, so that later tests start with motion enabled.
    Appearance::current().setReduceMotion(true);
    renderBoth(QStringLiteral("tool-card-combined-search"), [&] {
        auto* open = new CombinedSearchFoodsCard(rows.mid(0, 1));
        // The key is the call id, the first field of the row, not the query.
        open->toggle("c1");
        return stack({new CombinedSearchFoodsCard(rows), open});
    });
    Appearance::current().setReduceMotion(false);
}

TEST(ProposeCardsSnapshotTest, ParsedFoodSearchList) {
    using C = ParseFoodSearchOutput::Candidate;
    // The three rice candidates cover a missing brand, a filled one and an empty string. The
    // second term has neither an amount nor candidates.
    const QList<ParseFoodSearchOutput::Term> terms = {
        {"rice",
         150.0,
         {C{"r1", "Cooked rice", std::nullopt, 130, 2.7, 28, 0.3, "catalog", false},
          C{"r2", "Basmati rice, cooked", QStringLiteral("Pantry"), 121, 3, 25, 0.4, "catalog",
            false},
          C{"r3", "Brown rice", QString(), 112, 2.6, 23, 0.9, "catalog", false}},
         std::nullopt},
        {"dragon fruit", std::nullopt, {}, std::nullopt},
    };
    renderBoth(QStringLiteral("parsed-food-search-list"), [&] {
        // Takes the terms by value and moves that copy into the model, so the shared list can
        // serve all three widgets.
        auto list = [](QList<ParseFoodSearchOutput::Term> shown) {
            return new ParsedFoodSearchList(std::make_unique<ParsedFoodSearchListModel>(
                std::move(shown), "lunch", "2025-03-04", nullptr, nullptr));
        };
        auto* closed = list(terms);
        auto* open = list(terms);
        open->model()->toggleExpanded(0);
        // Dropping the first term leaves the one without candidates, so add() has nothing to work
        // with.
        auto* nothing = list(terms.mid(1));
        nothing->model()->add(); // "Nothing to add."
        return stack({closed, open, nothing});
    });
}
