/*
 * Checks how a review model seeds editable numbers from a food proposal, turns edits into request
 * fields and logs the result. A test first brings a canned proposal into the store through the
 * fake backend, then drives the model and reads the JSON bodies the backend recorded. Corrections
 * go out through the propose route, logging through the confirm route and a duplicate through the
 * add route. The store and the recorded requests are shared state, so a test renews them where an
 * earlier step would blur the answer.
 */
#include "food/EstimateProposalModel.h"

#include "food/EstimateWorld.h"

#include <QJsonArray>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using Edit = EstimateProposalModel::Edit;

struct EstimateProposalModelTest : ::testing::Test, EstimateWorld {
    // Made after the EstimateWorld base and destroyed before it, so the client and clock it is
    // given are there for its whole life.
    std::unique_ptr<EstimateFoodStore> store = filledStore();

    // The store holding the canned proposal, and a review model over it.
    std::unique_ptr<EstimateProposalModel> reviewing(const std::string& proposal = proposalJson()) {
        backend.on("POST", proposeRoute, FakeBackend::Response::json(200, proposal));
        await(store->propose());
        // Drops the request propose() just made, so that bodiesTo(proposeRoute) starts with the
        // update a test sends; the next line puts the default proposal back as the answer to it.
        backend.forgetRequests();
        backend.on("POST", proposeRoute, FakeBackend::Response::json(200, proposalJson()));
        return std::make_unique<EstimateProposalModel>(store.get());
    }

    QJsonObject updateAndCapture(EstimateProposalModel& model) {
        model.applyCorrections();
        EXPECT_TRUE(waitUntil([&] { return !store->isSubmitting(); }));
        // This is the first body since the requests were last forgotten, so a test that updates
        // twice must call forgetRequests() in between. With no body at all it gives an empty
        // object.
        return bodiesTo(proposeRoute).value(0);
    }
};

TEST_F(EstimateProposalModelTest, SeedsOneDecimalHalvesAwayFromZero) {
    const auto model = reviewing(proposalJson(249.45, 0.25));
    EXPECT_DOUBLE_EQ(model->edit(Edit::quantity), 249.5);
    // 0.25 lies halfway between two tenths and goes up to 0.3; -0.25 below goes down to -0.3, away
    // from zero in both directions.
    EXPECT_DOUBLE_EQ(model->edit(Edit::protein), 0.3);
    EXPECT_DOUBLE_EQ(model->edit(Edit::kcal), 110);
    EXPECT_EQ(EstimateProposalModel::roundedToTenth(-0.25), -0.3);
    EXPECT_EQ(EstimateProposalModel::roundedToTenth(0.49999999999999994), 0.5);
}

TEST_F(EstimateProposalModelTest, AnUntouchedSectionSendsNoOverrideAndNoNote) {
    const auto model = reviewing();
    model->setCorrectionNote(QStringLiteral(" \n  "));
    const QJsonObject sent = updateAndCapture(*model);
    for (const char* key :
         {"overrideFullQuantityG", "overrideProteinPer100g", "overrideCarbsPer100g",
          "overrideFatPer100g", "overrideKcalPer100g", "correctionNote"})
        EXPECT_FALSE(sent.contains(QLatin1String(key))) << key;
}

TEST_F(EstimateProposalModelTest, OnlyAnEditPastTheToleranceBecomesAnOverride) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The proposal says 12 g protein: 12.1 is 0.1 away and counts as an edit, 12.04 is 0.04 away
    // and does not, and NaN must not become an override either.
    const std::pair<double, bool> cases[] = {{12.1, true}, {12.04, false}, {nan, false}};
    for (const auto& [protein, sets] : cases) {
        // A new store each time, because an override once written to the payload can stay there
        // and would leak into the next case.
        store = filledStore();
        const auto model = reviewing();
        model->setEdit(Edit::protein, protein);
        model->setCorrectionNote(QStringLiteral("\n cooked in butter\nnot oil  "));
        const QJsonObject sent = updateAndCapture(*model);
        EXPECT_EQ(sent.contains("overrideProteinPer100g"), sets) << protein;
        if (sets) {
            EXPECT_EQ(sent["overrideProteinPer100g"].toDouble(), 12.1);
        }
        EXPECT_FALSE(sent.contains("overrideCarbsPer100g"));
        EXPECT_EQ(sent["correctionNote"].toString(), "cooked in butter\nnot oil");
    }
}

TEST_F(EstimateProposalModelTest, ADifferentProposalReseedsAnEqualOneKeepsTheEdits) {
    const auto model = reviewing();
    QSignalSpy seeded(model.get(), &EstimateProposalModel::editsSeeded);
    model->setEdit(Edit::fat, 9);
    model->setCorrectionNote(QStringLiteral("less oil"));

    updateAndCapture(*model); // the same proposal comes back
    EXPECT_EQ(seeded.count(), 0);
    EXPECT_EQ(model->edit(Edit::fat), 9);
    EXPECT_EQ(model->correctionNote(), "less oil");

    backend.forgetRequests();
    // 300.04 differs from the 420 g under review, so the edits are seeded anew: quantity shows 300
    // after rounding to a tenth, fat returns from 9 to 4 and the note is emptied.
    backend.on("POST", proposeRoute, FakeBackend::Response::json(200, proposalJson(300.04)));
    updateAndCapture(*model);
    EXPECT_EQ(seeded.count(), 1);
    EXPECT_EQ(model->edit(Edit::fat), 4);
    EXPECT_EQ(model->edit(Edit::quantity), 300);
    EXPECT_EQ(model->correctionNote(), "");
}

// Kept as the flow behaves: an override written by a failed update stays in
// the body even when the field is set back.
TEST_F(EstimateProposalModelTest, AFailedUpdatesOverrideStays) {
    const auto model = reviewing();
    // Set after reviewing(), which needs its own proposal to succeed and leaves a 200 answer on
    // this route.
    backend.on("POST", proposeRoute, FakeBackend::Response::json(500, "{}"));
    model->setEdit(Edit::quantity, 500);
    updateAndCapture(*model);
    ASSERT_TRUE(store->errorState().has_value());

    backend.forgetRequests();
    // 420 is the seeded quantity, so this field no longer differs from the proposal, yet the body
    // still carries 500.
    model->setEdit(Edit::quantity, 420);
    EXPECT_EQ(updateAndCapture(*model)["overrideFullQuantityG"].toDouble(), 500);
}

TEST_F(EstimateProposalModelTest, LogSendsThePayloadNotTheUnsentEdits) {
    const auto model = reviewing();
    model->setEdit(Edit::kcal, 300);
    model->logEstimate();
    ASSERT_TRUE(waitUntil([&] { return store->phase() == EstimateFoodStore::Phase::confirmed; }));
    const QJsonObject sent = bodiesTo(confirmRoute).value(0);
    EXPECT_FALSE(sent.contains("overrideKcalPer100g"));
    // 110 comes from the proposal; the form started at 120, and the edit of 300 was not sent with
    // applyCorrections().
    EXPECT_EQ(sent["kcalPer100g"].toDouble(), 110);
}

TEST_F(EstimateProposalModelTest, ThePromptReadsWholeGramsInTheCLocale) {
    // A comma or a point may mark decimals, and the bounds 1 and 5000 are themselves allowed.
    // Blanks, units and non-finite words give nullopt rather than a partly read number.
    const std::pair<QString, std::optional<double>> cases[] = {
        {"150,5", 150.5},       {"150.5", 150.5},       {" 150", std::nullopt},
        {"150 ", std::nullopt}, {"1e3", 1000},          {"1", 1},
        {"5000", 5000},         {"0.99", std::nullopt}, {"5000.01", std::nullopt},
        {"nan", std::nullopt},  {"inf", std::nullopt},  {"", std::nullopt},
        {"abc", std::nullopt},  {"12g", std::nullopt},
    };
    for (const auto& [text, grams] : cases)
        EXPECT_EQ(EstimateProposalModel::parseGrams(text), grams) << text.toStdString();
}

TEST_F(EstimateProposalModelTest, TheDuplicateRoadLogsAndAsksToClose) {
    backend.on("POST", addRoute,
               FakeBackend::Response::json(200, R"({"createdCount":1,"entries":[]})"));
    // The prompt opens with the proposed quantity in whole grams: 249.5 becomes 250, 249.49
    // becomes 249.
    const std::pair<double, QString> prefill[] = {{249.5, "250"}, {249.49, "249"}};
    for (const auto& [quantity, text] : prefill) {
        store = filledStore();
        const auto model = reviewing(proposalJson(quantity));
        model->openDupPrompt({QStringLiteral("food-1"), QStringLiteral("Curry"), std::nullopt});
        EXPECT_EQ(model->dupAmountText(), text);
    }

    store = filledStore();
    const auto model = reviewing();
    QSignalSpy closing(model.get(), &EstimateProposalModel::closeRequested);
    const EstimateDupCandidate candidate{QStringLiteral("food-1"), QStringLiteral("Curry"),
                                         QStringLiteral("Café")};
    model->openDupPrompt(candidate);
    // The trailing blank makes the text unreadable as grams, so logDuplicate() must send nothing.
    model->setDupAmountText(QStringLiteral("150 "));
    model->logDuplicate(candidate);
    model->closeDupPrompt();
    EXPECT_FALSE(model->dupPrompt().has_value());
    QCoreApplication::processEvents();
    EXPECT_EQ(bodiesTo(addRoute).size(), 0);

    model->setDupAmountText(QStringLiteral("150,5"));
    // The candidate comes in as an argument, so logging works although the prompt was closed
    // above.
    model->logDuplicate(candidate);
    ASSERT_TRUE(waitUntil([&] { return closing.count() == 1; }));
    const QJsonObject entry = bodiesTo(addRoute).value(0)["entries"].toArray()[0].toObject();
    EXPECT_EQ(entry["amountG"].toDouble(), 150.5);
    EXPECT_EQ(entry["foodId"].toString(), "food-1");
}

TEST_F(EstimateProposalModelTest, AssumptionsFoldPastTwo) {
    const auto model = reviewing(proposalJson(420, 12, R"(,"assumptions":["one","two","three"])"));
    // The later key wins in the canned JSON.
    EXPECT_EQ(model->visibleAssumptions(), QStringList({"one", "two"}));
    EXPECT_EQ(model->assumptionsButtonTitle(), "Show all (3)");
    model->toggleAssumptions();
    EXPECT_EQ(model->visibleAssumptions().size(), 3);
    EXPECT_EQ(model->assumptionsButtonTitle(), "Show less");

    store = filledStore();
    const auto one = reviewing();
    EXPECT_EQ(one->visibleAssumptions(), QStringList{"A restaurant portion."});
    EXPECT_EQ(one->assumptionsButtonTitle(), std::nullopt);
}

} // namespace
