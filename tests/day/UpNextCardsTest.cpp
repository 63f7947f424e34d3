/*
 * Drives the cards of the day screen's queue and compares what they show, send and report. For the
 * tests that talk to the server, a CardWorld supplies the routes, the card inputs and a record of
 * what the host was told. Model methods that return a task are awaited directly, while clicks are
 * followed by polling, because a click gives nothing to await. Where timing matters, a Gate holds
 * the server's answer until the test has acted. Two later tests build a whole day screen around
 * the same world, and the last one renders pictures.
 */
#include "DayScreenWorld.h"
#include "app/state/AppDayScreenHost.h"
#include "app/state/AppStore.h"
#include "day/CoachMarkStore.h"
#include "day/UpNextMealCardModel.h"
#include "day/views/CheckupFormSheet.h"
#include "day/views/DayBodyView.h"
#include "day/views/DayScreensSetup.h"
#include "day/views/MarkEatenButton.h"
#include "day/views/MealDeviationSheet.h"
#include "day/views/SlotQueueView.h"
#include "day/views/SlotSkipButton.h"
#include "day/views/SlotTypeBadge.h"
#include "day/views/SlotUndoToast.h"
#include "day/views/UnscheduledGroupRow.h"
#include "day/views/UpNextCardStyle.h"
#include "day/views/UpNextCheckupCard.h"
#include "day/views/UpNextMealCard.h"
#include "platform/Haptics.h"
#include "support/Await.h"
#include "support/Gate.h"
#include "support/Snapshot.h"
#include "ui/PulseLabel.h"

#include <QAbstractButton>
#include <QJsonArray>
#include <QVBoxLayout>
#include <qcoro/qcorotimer.h>

#include <gtest/gtest.h>

// The up-next cards over the real client and the fake backend: which entries
// "I ate this" logs and its undo takes back, portion proposals and their
// messages, a card that goes while its request runs; the checkup card, the
// unscheduled group, the toast, the mark-as-eaten button's settling, and
// pictures of each in light and dark (KOLVANE_SNAPSHOT_DIR).

namespace {

// An entry without an amount is called unsized in these tests, and verified means eaten. Calories
// are stated per 100 g, so 150 g at 133 gives 199.5.
DayPlanEntry entry(const QString& id, std::optional<double> amountG, bool verified,
                   const QString& name = QStringLiteral("Food"), double kcal = 100) {
    DayPlanEntry e;
    e.id = id;
    e.mealType = QStringLiteral("lunch");
    e.amountG = amountG;
    e.verified = verified;
    e.food.name = name;
    e.food.kcalPer100g = kcal;
    e.food.proteinG = 10;
    e.food.carbsG = 20;
    e.food.fatG = 5;
    return e;
}

DaySlotInstance lunch() {
    DaySlotInstance slot;
    slot.slotId = QStringLiteral("s-lunch");
    slot.slotType = DaySlotType::meal;
    slot.name = QStringLiteral("Lunch");
    slot.usualTime = QStringLiteral("12:30");
    slot.mealType = QStringLiteral("lunch");
    return slot;
}

// Stands in for the host of a meal card. Its callbacks write into this object, so a world has to
// be declared before the models and cards that use it and outlive their pending requests.
struct CardWorld : DayScreenWorld {
    // Each toast text is kept with its undo, which does nothing until a test calls it. That lets a
    // test check the log first and the undo afterwards.
    QList<QPair<QString, SlotUndo>> answers;
    int foodAdded = 0;

    // The haptics record is static and shared by all tests in the process. Without clearing it, a
    // tap recorded by an earlier case would break the exact comparison in a later one.
    CardWorld() { Haptics::clearRecorded(); }

    UpNextMealCardModel::Inputs inputs(QList<DayPlanEntry> entries) {
        UpNextMealCardModel::Inputs in;
        in.slot = lunch();
        in.entries = std::move(entries);
        in.date = QStringLiteral("2026-03-10");
        in.onAnswered = [this](const QString& text, SlotUndo undo) {
            answers.append({text, std::move(undo)});
        };
        in.onFoodAdded = [this] { ++foodAdded; };
        return in;
    }
    // The meal card as the day's queue builds it: its model, and the skip
    // control's while the card offers it.
    UpNextMealCard* card(QList<DayPlanEntry> entries, UpNextMealCard::Hosts hosts = {},
                         const std::function<void(UpNextMealCardModel::Inputs&)>& adjust = {}) {
        // The adjust hook runs before the model is built, as the model receives these inputs in
        // its constructor. The inputs are passed on without a move because the skip control's
        // model reads the same values below.
        auto in = inputs(std::move(entries));
        if (adjust)
            adjust(in);
        auto model = std::make_unique<UpNextMealCardModel>(&api, in);
        std::unique_ptr<SlotSkipButtonModel> skip;
        // The model decides whether skipping is offered. When it is not, the card gets a null skip
        // model and has no skip button.
        if (model->showsSkip())
            skip = std::make_unique<SlotSkipButtonModel>(
                &api, SlotSkipInputs{in.slot, in.availableTargetTypes, in.activeTargetType, in.date,
                                     in.onSkipped, [] {}});
        // The caller receives a bare pointer and must delete the card or wrap it; the tests mostly
        // hold it in a unique_ptr.
        return new UpNextMealCard(std::move(model), std::move(skip), std::move(hosts));
    }
    // Gathers the entry ids from every request to a path, in the order sent. Verify requests list
    // them under "ids" and update requests under "edits"; the key that is absent reads as an empty
    // array, so one helper serves both shapes.
    QStringList sentIds(const std::string& path) const {
        QStringList ids;
        for (const auto& request : requestsTo(path)) {
            const QJsonObject body = bodyOf(request);
            for (const QJsonValue& id : body.value("ids").toArray())
                ids.append(id.toString());
            for (const QJsonValue& edit : body.value("edits").toArray())
                ids.append(edit.toObject().value("id").toString());
        }
        return ids;
    }
};

TEST(UpNextCardsTest, IAteThisLogsTheSizedEntriesAndItsUndoTakesBackOnlyThose) {
    struct Case {
        const char* name;
        QList<DayPlanEntry> entries;
        QStringList sent;   // verify-meal-entries ids; empty: no request
        QStringList undone; // update-meal-entries ids of the undo
    };
    // In the first case b is already eaten and c has no amount, so only a is logged. When no sized
    // entry is left to eat, as in the second case, the sized ones are logged again. Without a
    // sized entry there is nothing to send and no toast.
    const QList<Case> cases = {
        {"unverified and verified sized, one unsized",
         {entry("a", 100, false), entry("b", 50, true), entry("c", std::nullopt, false)},
         {"a"},
         {"a"}},
        // Every sized entry was eaten before: logged again, but the undo
        // must not un-log what the user ate earlier.
        {"all sized already eaten",
         {entry("a", 100, true), entry("b", 50, true), entry("c", std::nullopt, false)},
         {"a", "b"},
         {}},
        {"nothing sized", {entry("c", std::nullopt, false)}, {}, {}},
        {"no entries", {}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CardWorld world;
        world.answer("/api/tools/verify-meal-entries", 200, {{"verifiedCount", 1}});
        world.answer("/api/tools/update-meal-entries", 200, {{"ok", true}});
        UpNextMealCardModel model(&world.api, world.inputs(c.entries));
        await(model.markEaten());
        EXPECT_FALSE(model.inFlight());
        EXPECT_EQ(world.sentIds("/api/tools/verify-meal-entries"), c.sent);
        ASSERT_EQ(world.answers.size(), c.sent.isEmpty() ? 0 : 1);
        // Without a request there is no toast, so there is no undo to run.
        if (c.sent.isEmpty())
            continue;
        EXPECT_EQ(world.answers[0].first, QStringLiteral("Lunch logged"));
        EXPECT_EQ(Haptics::recorded(), QStringList{"impact.medium"});
        // The undo is a task of its own and sends its request only now. In the case where
        // everything was eaten before, it sends none, so the loop below has nothing to visit.
        await(world.answers[0].second());
        EXPECT_EQ(world.sentIds("/api/tools/update-meal-entries"), c.undone);
        for (const auto& request : world.requestsTo("/api/tools/update-meal-entries"))
            EXPECT_EQ(CardWorld::bodyOf(request).value("edits").toArray().first().toObject().value(
                          "changes"),
                      QJsonObject({{"verified", false}}));
    }
}

TEST(UpNextCardsTest, ADoubleTapSendsOneRequestAndAFailureSaysSo) {
    CardWorld world;
    // Holding the answer keeps the first request open, so the second call is certain to meet a
    // model that is still in flight.
    Gate gate;
    world.backend.on("POST", "/api/tools/verify-meal-entries",
                     [&gate](const FakeBackend::Request&) {
                         gate.wait();
                         return FakeBackend::Response::json(200, R"({"error":"boom"})");
                     });
    UpNextMealCardModel model(&world.api, world.inputs({entry("a", 100, false)}));
    auto first = model.markEaten();
    // The second call still returns a task, which ends without sending anything. Both are awaited
    // below, so neither is left running when the model goes.
    auto second = model.markEaten();
    EXPECT_TRUE(model.inFlight());
    gate.open();
    await(std::move(first));
    await(std::move(second));
    EXPECT_EQ(world.requestsTo("/api/tools/verify-meal-entries").size(), 1u);
    EXPECT_TRUE(world.answers.isEmpty());
    // The answer has status 200, but an error in the body still counts as a failure: the model
    // shows its text and the host gets no toast.
    EXPECT_EQ(model.errorText(), QString::fromLatin1(UpNextMealCardModel::saveFailedText));
}

// The card goes while "I ate this" is on the wire: no crash, and the host
// still gets the toast and its undo.
TEST(UpNextCardsTest, CardDestroyedWhileItsLogIsPending) {
    // The world outlives the card here, so the callbacks that the pending request uses still have
    // a valid target after the card is gone.
    CardWorld world;
    Gate gate;
    world.backend.on("POST", "/api/tools/verify-meal-entries",
                     [&gate](const FakeBackend::Request&) {
                         gate.wait();
                         return FakeBackend::Response::json(200, R"({"verifiedCount":1})");
                     });
    // Held as a bare pointer because the test deletes it halfway through.
    auto* card = world.card({entry("a", 100, false)});
    ASSERT_NE(card->primaryButton(), nullptr);
    card->primaryButton()->click();
    // The deletion must fall between sending and answering. Waiting for the server to hold the
    // request makes sure it really is pending.
    ASSERT_TRUE(QTest::qWaitFor([&] { return world.backend.requestCount() == 1; }, 3000));
    EXPECT_FALSE(card->primaryButton()->isEnabled());
    delete card;
    gate.open();
    // Nothing of the card is left to ask, so the host's record is the only sign that the log was
    // completed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return world.answers.size() == 1; }, 3000));
    EXPECT_EQ(world.answers[0].first, QStringLiteral("Lunch logged"));
}

// Each case gives one backend answer and states the grams kept, the message shown and whether a
// haptic is felt. The message is independent of the grams: an infeasible plan keeps its amounts
// and explains itself as well.
TEST(UpNextCardsTest, PortionProposalsRoundAndExplainThemselves) {
    const auto proposals = [](QJsonArray list, bool feasible = true) {
        return QJsonObject{{"proposals", list}, {"feasible", feasible}};
    };
    const auto p = [](const char* id, double grams) {
        return QJsonObject{{"entryId", id}, {"amountG", grams}};
    };
    struct Case {
        const char* name;
        int status;
        QJsonObject body;
        QHash<QString, qint64> proposed;
        std::optional<QString> message;
        bool selectionHaptic;
    };
    // Amounts round to whole grams and never fall below 1: 0.4 would round to 0 and is raised to
    // 1, 2.5 becomes 3, and 0 also becomes 1. For a repeated entry the last amount replaces the
    // earlier one, so 40 and then 60.4 leaves 60. An answer without "feasible" is rejected as a
    // whole, although its proposal for u1 could be read.
    const QList<Case> cases = {
        {"rounding and the floor of 1 g",
         200,
         proposals({p("u1", 0.4), p("u2", 2.5), p("u3", 0)}),
         {{"u1", 1}, {"u2", 3}, {"u3", 1}},
         std::nullopt,
         true},
        {"a later proposal for the same entry wins",
         200,
         proposals({p("u1", 40), p("u1", 60.4)}),
         {{"u1", 60}},
         std::nullopt,
         true},
        {"not on target",
         200,
         proposals({p("u1", 80)}, false),
         {{"u1", 80}},
         QString::fromLatin1(UpNextMealCardModel::infeasibleText),
         true},
        {"no proposals",
         200,
         proposals({}),
         {},
         QString::fromLatin1(UpNextMealCardModel::noAmountsText),
         false},
        {"analysis_failed",
         200,
         {{"error", "analysis_failed"}},
         {},
         QString::fromLatin1(UpNextMealCardModel::analysisFailedText),
         false},
        {"another error",
         200,
         {{"error", "x"}},
         {},
         QString::fromLatin1(UpNextMealCardModel::calculateFailedText),
         false},
        {"missing feasible",
         200,
         {{"proposals", QJsonArray{p("u1", 5)}}},
         {},
         QString::fromLatin1(UpNextMealCardModel::calculateFailedText),
         false},
        {"thrown",
         500,
         {{"message", "down"}},
         {},
         QString::fromLatin1(UpNextMealCardModel::calculateFailedText),
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CardWorld world;
        world.answer("/api/tools/propose-meal-plan", c.status, c.body);
        UpNextMealCardModel model(
            &world.api,
            world.inputs({entry("s", 100, false), entry("u1", std::nullopt, false),
                          entry("u2", std::nullopt, false), entry("u3", std::nullopt, false)}));
        await(model.proposePortions());
        EXPECT_FALSE(model.optimizing());
        EXPECT_EQ(model.proposedGrams(), c.proposed);
        EXPECT_EQ(model.errorText(), c.message);
        // The haptic goes with proposals arriving, so it also plays when they miss the target, and
        // stays silent for an empty list or an error.
        EXPECT_EQ(Haptics::recorded().contains("selection"), c.selectionHaptic);
        const auto request = world.requestsTo("/api/tools/propose-meal-plan");
        ASSERT_EQ(request.size(), 1u);
        // The request names just the day and the meal; the entry ids come back in the proposals.
        EXPECT_EQ(CardWorld::bodyOf(request[0]),
                  (QJsonObject{{"date", "2026-03-10"}, {"mealType", "lunch"}}));
    }
}

TEST(UpNextCardsTest, UseTheseAmountsWritesOnlyUnsizedEntriesWithAProposal) {
    CardWorld world;
    // The proposals arrive as u2, s, u1, while the card holds s, u1, u2. This mixed order makes
    // visible whose order the pending list follows.
    world.answer("/api/tools/propose-meal-plan", 200,
                 {{"proposals", QJsonArray{QJsonObject{{"entryId", "u2"}, {"amountG", 30}},
                                           QJsonObject{{"entryId", "s"}, {"amountG", 99}},
                                           QJsonObject{{"entryId", "u1"}, {"amountG", 12.5}}}},
                  {"feasible", true}});
    // The first attempt to write is refused, so the proposals must survive for the retry further
    // down.
    world.answer("/api/tools/update-meal-entries", 200, {{"error", "nope"}});
    UpNextMealCardModel model(
        &world.api, world.inputs({entry("s", 100, false), entry("u1", std::nullopt, false),
                                  entry("u2", std::nullopt, false)}));
    await(model.proposePortions());
    // The list follows the card's entries, so u1 precedes u2. The 12.5 g are already rounded to
    // 13, and s is dropped because it has an amount of its own.
    EXPECT_EQ(model.pendingProposals(), (QList<QPair<QString, qint64>>{{"u1", 13}, {"u2", 30}}));
    // The sized entry's proposal is never written, and the editor opens
    // with the proposal of an unsized one.
    EXPECT_EQ(model.amountEditContext(model.inputs().entries[1]).amountG, 13);

    await(model.applyProposedAmounts());
    EXPECT_EQ(model.errorText(), QString::fromLatin1(UpNextMealCardModel::saveFailedText));
    EXPECT_FALSE(model.proposedGrams().isEmpty()); // a failure keeps them
    EXPECT_EQ(world.foodAdded, 0);

    // The same call is repeated with a good answer. Success clears both the message and the
    // proposals and tells the host once, through onFoodAdded.
    world.answer("/api/tools/update-meal-entries", 200, {{"ok", true}, {"updatedCount", 2}});
    await(model.applyProposedAmounts());
    EXPECT_FALSE(model.errorText());
    EXPECT_TRUE(model.proposedGrams().isEmpty());
    EXPECT_EQ(world.foodAdded, 1);
    const auto writes = world.requestsTo("/api/tools/update-meal-entries");
    ASSERT_EQ(writes.size(), 2u);
    // The second write is the retry. It carries the same whole grams that were shown, with one
    // edit for each unsized entry and nothing for s.
    EXPECT_EQ(CardWorld::bodyOf(writes[1]).value("edits").toArray(),
              (QJsonArray{QJsonObject{{"id", "u1"}, {"changes", QJsonObject{{"amountG", 13}}}},
                          QJsonObject{{"id", "u2"}, {"changes", QJsonObject{{"amountG", 30}}}}}));
}

// The model keeps a proposal even for an entry the card does not have. The choice of button
// therefore cannot rest on proposedGrams() being filled; it needs a proposal for one of the card's
// own unsized entries.
TEST(UpNextCardsTest, ProposalsForOtherEntriesLeaveTheAskButton) {
    CardWorld world;
    world.answer("/api/tools/propose-meal-plan", 200,
                 {{"proposals", QJsonArray{QJsonObject{{"entryId", "elsewhere"}, {"amountG", 30}}}},
                  {"feasible", true}});
    std::unique_ptr<UpNextMealCard> owned(world.card({entry("u1", std::nullopt, false)}));
    UpNextMealCard& card = *owned;
    ASSERT_NE(card.sizeButton(), nullptr);
    card.sizeButton()->click();
    // The click must raise optimizing() before it returns, or this wait would end at once, before
    // any proposal has arrived.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !card.model().optimizing(); }, 3000));
    EXPECT_FALSE(card.model().proposedGrams().isEmpty());
    // The card is never shown in this test, so isVisible() would be false for both buttons.
    // isVisibleTo() tells whether a button would appear if the card did.
    EXPECT_TRUE(card.sizeButton()->isVisibleTo(&card));
    EXPECT_FALSE(card.useAmountsButton()->isVisibleTo(&card));
}

TEST(UpNextCardsTest, TheTipPointsAtTheEyebrowsWordsNotTheCardsWidth) {
    CardWorld world;
    CoachMarkStore tips(world.defaults);
    // The tip has to be active before the card is built with its target, as the lookup below asks
    // for the anchor of this very step.
    tips.activateDailyPlanTipIfNeeded();
    ASSERT_TRUE(tips.activeStep());
    std::unique_ptr<UpNextMealCard> card(
        world.card({entry("a", 100, false)}, UpNextMealCard::Hosts{{}, {}, tips.tipTarget()}));
    // Widths mean something only after layout, so the card gets its real size and is shown before
    // the anchor is measured.
    card->resize(420, card->sizeHint().height());
    card->show();
    auto* anchor =
        qobject_cast<QWidget*>(tips.anchors().target(CoachMarkStep::dailyPlanAfterFirstLog));
    ASSERT_NE(anchor, nullptr);
    // An anchor as wide as its own size hint hugs the words. The second check guards the same
    // thing from the other side: on a card 420 wide the anchor must stay below 210.
    EXPECT_EQ(anchor->width(), anchor->sizeHint().width());
    EXPECT_LT(anchor->width(), card->width() / 2);
}

TEST(UpNextCardsTest, WhatTheMealCardOffers) {
    CardWorld world;
    struct Case {
        const char* name;
        QList<DayPlanEntry> entries;
        UpNextMealCardModel::PrimaryAction primary;
        bool skip;
        bool portions;
        bool somethingChanged;
    };
    const QList<Case> cases = {
        {"nothing planned", {}, UpNextMealCardModel::PrimaryAction::logMeal, true, false, false},
        {"all eaten",
         {entry("a", 100, true)},
         UpNextMealCardModel::PrimaryAction::none,
         false,
         false,
         true},
        {"only unsized",
         {entry("u", std::nullopt, false)},
         UpNextMealCardModel::PrimaryAction::none,
         true,
         true,
         true},
        {"sized and planned",
         {entry("a", 100, false)},
         UpNextMealCardModel::PrimaryAction::iAteThis,
         true,
         false,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<UpNextMealCard> owned(world.card(c.entries));
        UpNextMealCard& card = *owned;
        EXPECT_EQ(card.model().primaryAction(), c.primary);
        // Controls that are not offered do not exist at all, so code that uses these accessors has
        // to expect null.
        EXPECT_EQ(card.primaryButton() != nullptr,
                  c.primary != UpNextMealCardModel::PrimaryAction::none);
        EXPECT_EQ(card.skipButton() != nullptr, c.skip);
        EXPECT_EQ(card.sizeButton() != nullptr, c.portions);
        EXPECT_EQ(card.somethingChangedButton() != nullptr, c.somethingChanged);
    }
    // Meal type: the slot's, else the first entry's, else the name.
    UpNextMealCardModel::Inputs in = world.inputs({});
    // With the slot's type gone and no entries, the name "Lunch" supplies the key in lower case.
    // Adding an entry of type "brunch" then takes precedence over the name.
    in.slot.mealType.reset();
    EXPECT_EQ(UpNextMealCardModel(&world.api, in).mealTypeKey(), QStringLiteral("lunch"));
    in.entries = {entry("a", 1, false)};
    in.entries[0].mealType = QStringLiteral("brunch");
    EXPECT_EQ(UpNextMealCardModel(&world.api, in).mealTypeKey(), QStringLiteral("brunch"));
    // The spoken row: a row without an amount is pending even when verified.
    EXPECT_EQ(UpNextMealCardModel::entryAccessibleLabel(entry("v", std::nullopt, true, "Salad")),
              QStringLiteral("pending: Salad, no amount yet, to be planned"));
}

TEST(UpNextCardsTest, SomethingChangedHandsOverToTheComposer) {
    CardWorld world;
    QStringList seeds;
    int saved = 0;
    std::optional<UpNextMealCard::DeviationRequest> asked;
    // A QPointer turns null when the sheet is destroyed, so the checks after each click fail
    // cleanly if no live sheet is there.
    QPointer<MealDeviationSheet> sheet;
    const MealDeviationModelFactory models = [&world](MealDeviationModel::Inputs inputs) {
        return std::make_unique<MealDeviationModel>(std::move(inputs), &world.api);
    };
    UpNextMealCard::Hosts hosts;
    // The host builds the sheet and hands back both the dialog and the sheet in it. The card
    // connects to that sheet, which is why the signals emitted below reach its model. The dialog
    // is a child of the given parent and the sheet a child of the dialog, so Qt deletes them
    // together with the card's widget tree.
    hosts.openDeviation = [&](const UpNextMealCard::DeviationRequest& request, QWidget* parent) {
        asked = request;
        auto* panel = new QDialog(parent);
        sheet = new MealDeviationSheet(
            {request.slot, request.entries, request.date, false}, models, [] {}, panel);
        return MealDeviationSheet::Shown{panel, sheet.data()};
    };
    std::unique_ptr<UpNextMealCard> owned(
        world.card({entry("a", 100, false)}, hosts, [&](UpNextMealCardModel::Inputs& in) {
            in.onComposerSeed = [&](const QString& text) { seeds.append(text); };
            in.onDeviationSaved = [&] { ++saved; };
        }));
    UpNextMealCard& card = *owned;
    card.show();
    card.somethingChangedButton()->click();
    ASSERT_TRUE(asked);
    ASSERT_TRUE(sheet);
    EXPECT_NE(card.deviationSheet(), nullptr);
    EXPECT_EQ(asked->slot.name, QStringLiteral("Lunch"));
    // Emitting the sheet's signal replaces the user's tap on that choice. The card turns the meal
    // name into the opening words for the composer and closes the sheet.
    emit sheet->addSomethingRequested(QStringLiteral("Lunch"));
    EXPECT_EQ(seeds, QStringList{"Add to my Lunch: "});
    EXPECT_FALSE(card.model().showDeviation());
    // The earlier choice ended the first sheet, so each further choice needs a new click, which
    // runs openDeviation again.
    card.somethingChangedButton()->click();
    ASSERT_TRUE(sheet);
    emit sheet->ateSomethingElseRequested(QStringLiteral("Lunch"));
    card.somethingChangedButton()->click();
    ASSERT_TRUE(sheet);
    // Saving takes another path: it informs the host through onDeviationSaved and adds no text for
    // the composer, so there are still two seeds below.
    emit sheet->saved();
    EXPECT_EQ(seeds, (QStringList{"Add to my Lunch: ", "Instead of my Lunch I had "}));
    EXPECT_EQ(saved, 1);

    // Without a meal editor handed in, the stand-in's two choices hand over
    // the same way.
    for (const auto& choiceAndSeed :
         {std::pair{"Add something to this meal", "Add to my Lunch: "},
          std::pair{"Ate something else instead", "Instead of my Lunch I had "}}) {
        const char* choice = choiceAndSeed.first;
        const char* seed = choiceAndSeed.second;
        // Each choice gets its own list and card, so a seed left from the first round cannot
        // satisfy the second.
        QStringList standInSeeds;
        std::unique_ptr<UpNextMealCard> plain(world.card(
            {entry("a", 100, false)}, {}, [&standInSeeds](UpNextMealCardModel::Inputs& in) {
                in.onComposerSeed = [&standInSeeds](const QString& text) {
                    standInSeeds.append(text);
                };
            }));
        plain->show();
        plain->somethingChangedButton()->click();
        QPointer<QDialog> standIn = plain->deviationSheet();
        ASSERT_FALSE(standIn.isNull());
        QAbstractButton* button = nullptr;
        for (QAbstractButton* candidate : standIn->findChildren<QAbstractButton*>())
            if (candidate->text() == QLatin1String(choice))
                button = candidate;
        ASSERT_NE(button, nullptr) << choice;
        button->click();
        EXPECT_EQ(standInSeeds, QStringList{QString::fromLatin1(seed)});
        EXPECT_FALSE(plain->model().showDeviation());
        // The dialog may be hidden or deleted after the choice. Testing the pointer first avoids
        // calling into a deleted dialog.
        EXPECT_TRUE(QTest::qWaitFor([&] { return standIn.isNull() || !standIn->isVisible(); }));
    }
}

// The subtitle depends on the source alone: "sheet" mentions the coach, while an unknown or absent
// source gives the quick text. Completion decides the progress line, the button's label and
// whether skipping is offered.
TEST(UpNextCardsTest, CheckupCardFollowsSourceAndCompletion) {
    struct Case {
        const char* name;
        std::optional<DayCheckupFieldSource> source;
        DayCheckupCompletion completion;
        QString subtitle;
        std::optional<QString> progress;
        QString button;
        bool skip;
    };
    const QString coach = QStringLiteral("Weight and your coach questions.");
    const QString quick = QStringLiteral("Weight and a few quick questions.");
    const QList<Case> cases = {
        {"sheet, untouched", DayCheckupFieldSource::sheet, DayCheckupCompletion::untouched(), coach,
         std::nullopt, "Start", true},
        {"unknown, partial", DayCheckupFieldSource::unknown, DayCheckupCompletion::partial(2, 5),
         quick, QStringLiteral("2 of 5 filled in"), "Add missing info", false},
        {"absent, complete", std::nullopt, DayCheckupCompletion::complete(), quick,
         QStringLiteral("All filled in"), "Update", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UpNextCheckupCard::Fields fields;
        fields.slot.name = QStringLiteral("Morning check-in");
        fields.slot.slotType = DaySlotType::checkup;
        fields.source = c.source;
        fields.completion = c.completion;
        int starts = 0;
        const auto d = UpNextCheckupCard::derive(fields);
        EXPECT_EQ(d.subtitle, c.subtitle);
        EXPECT_EQ(d.progress, c.progress);
        EXPECT_EQ(d.buttonLabel, c.button);
        // A skip model is passed in every case, yet the button exists only for an untouched
        // checkup, so the card makes that decision itself. The model's API pointer is null here,
        // which is enough because skip is never pressed.
        UpNextCheckupCard card(fields,
                               std::make_unique<SlotSkipButtonModel>(nullptr, SlotSkipInputs{}));
        QObject::connect(&card, &UpNextCheckupCard::startRequested, [&] { ++starts; });
        EXPECT_EQ(card.skipButton() != nullptr, c.skip);
        card.startButton()->click();
        // The card does not swallow repeated clicks; two clicks give two signals, and whoever
        // listens has to cope with that.
        card.startButton()->click();
        EXPECT_EQ(starts, 2);
    }
}

// Rounding first gives 200 + 1 + 1 = 202, which matches the figures shown in the rows. Summing
// first would give 200.5 and so 201, and the header would disagree with its own list.
TEST(UpNextCardsTest, UnscheduledGroupRoundsEachEntryBeforeSumming) {
    auto yogurt = entry("y", 150, false, "Yogurt", 133); // 199.5 -> 200
    auto half1 = entry("h1", 0.5, true, "Mint", 100);    // 0.5 -> 1
    auto half2 = entry("h2", 0.5, false, "Basil", 100);  // 0.5 -> 1
    // Marked as verified but without an amount: it counts as an item, shows as pending and adds
    // nothing to the total.
    auto pending = entry("p", std::nullopt, true, "Soup", 80);
    const auto d = UnscheduledGroupRow::derive({yogurt, half1, half2, pending});
    EXPECT_EQ(d.kcalTotal, 202);
    EXPECT_EQ(d.headerText, QStringLiteral("4 items \u00b7 202 kcal"));
    EXPECT_EQ(d.entries[0].kcal, 200);
    EXPECT_EQ(d.entries[1].status, QStringLiteral("eaten"));
    EXPECT_EQ(d.entries[3].status, QStringLiteral("pending"));
    // The calories are unset rather than 0, so a row can tell "not known yet" from a real zero.
    EXPECT_FALSE(d.entries[3].kcal);
    EXPECT_EQ(UnscheduledGroupRow::derive({}).headerText, QStringLiteral("0 items \u00b7 0 kcal"));
    // One entry keeps "items", on screen and spoken.
    EXPECT_EQ(UnscheduledGroupRow::derive({yogurt}).headerText,
              QStringLiteral("1 items \u00b7 200 kcal"));
    EXPECT_EQ(UnscheduledGroupRow::derive({yogurt}).headerAccessibleLabel,
              QStringLiteral("Unscheduled items, 1 items, 200 kcal"));
    EXPECT_EQ(d.headerAccessibleLabel, QStringLiteral("Unscheduled items, 4 items, 202 kcal"));
    // The amount editor works in whole grams, so 82.5 opens as 83. An entry without an amount
    // opens at 0.
    EXPECT_EQ(UnscheduledGroupRow::editContext(entry("x", 82.5, false)).amountG, 83);
    EXPECT_EQ(UnscheduledGroupRow::editContext(pending).amountG, 0);

    QList<AmountEditContext> taps;
    UnscheduledGroupRow row({{yogurt, pending}});
    QObject::connect(&row, &UnscheduledGroupRow::entryTapped,
                     [&](const AmountEditContext& c) { taps.append(c); });
    EXPECT_FALSE(row.expanded());
    row.header()->click();
    EXPECT_TRUE(row.expanded());
    // Rows keep the order of the entries, so index 1 is the pending soup. The tap reports that
    // entry and must not fold the group again, as a click on the header would.
    row.entryRows()[1]->click();
    ASSERT_EQ(taps.size(), 1);
    EXPECT_EQ(taps[0].entryId, QStringLiteral("p"));
    EXPECT_TRUE(row.expanded());
}

// Colours are chosen by the exact, case-sensitive type, while the text is always put in capitals.
// "Meal" therefore reads MEAL like the known type but gets the muted colour of an unknown one.
TEST(UpNextCardsTest, BadgeColoursByExactType) {
    EXPECT_EQ(SlotTypeBadge::derive("meal").color, ThemedColor(PulseColor::PulseGood));
    EXPECT_EQ(SlotTypeBadge::derive("checkup").color, ThemedColor(PulseColor::PulseBlue));
    EXPECT_EQ(SlotTypeBadge::derive("training").color, ThemedColor(PulseColor::PulseWarn));
    EXPECT_EQ(SlotTypeBadge::derive("Meal").text, QStringLiteral("MEAL"));
    EXPECT_EQ(SlotTypeBadge::derive("Meal").color, ThemedColor(PulseColor::PulseInkMute));
    EXPECT_EQ(SlotTypeBadge::derive("snack").text, QStringLiteral("SNACK"));
}

TEST(UpNextCardsTest, ToastKeepsItsShapeWhileUndoing) {
    int undos = 0;
    // A text of 200 characters cannot fit in 320 pixels. The button must keep its width of at
    // least 44 all the same, so the text has to give way.
    SlotUndoToast toast({QString(200, QChar('x')), false});
    QObject::connect(&toast, &SlotUndoToast::undoRequested, [&] { ++undos; });
    toast.resize(320, SlotUndoToast::toastHeight);
    const QSize before = toast.undoButton()->size();
    EXPECT_GE(before.width(), 44);
    EXPECT_GE(before.height(), 28);
    toast.undoButton()->click();
    EXPECT_EQ(undos, 1);
    // The second field marks an undo as running. Clicks then emit nothing, so the count stays at
    // 1, and the button keeps its size so that the toast does not jump.
    toast.setFields({QStringLiteral("Lunch logged"), true});
    toast.undoButton()->click();
    EXPECT_EQ(undos, 1);
    EXPECT_EQ(toast.undoButton()->size(), before);
    EXPECT_EQ(toast.accessibleName(), QStringLiteral("Lunch logged. Click UNDO to undo."));
}

// An owner whose action never raises inFlight (it settled inside the action)
// must not leave the button sending.
TEST(UpNextCardsTest, MarkEatenSettlesAtOnceWhenTheActionNeverRaisedInFlight) {
    // The fields hold a function that reads this variable by reference. Changing it later
    // therefore changes the answer for buttons made from the same fields.
    bool failed = false;
    MarkEatenButton::Fields fields{false, false, [&] { return failed; }, false};
    MarkEatenButton eaten(fields);
    // No handler is connected, so nothing raises inFlight during the click. The button then asks
    // the failure function at once: false settles it as eaten, true sends it back to idle.
    eaten.click();
    EXPECT_EQ(eaten.phase(), MarkEatenButton::Phase::eaten);

    failed = true;
    MarkEatenButton idle(fields);
    idle.click();
    EXPECT_EQ(idle.phase(), MarkEatenButton::Phase::idle);
    EXPECT_FALSE(idle.armed());

    // An owner that raises inFlight inside the action keeps it sending.
    MarkEatenButton* raised = nullptr;
    // The failure function still answers true at this point, so reaching "sending" shows that a
    // raised inFlight takes precedence over it.
    MarkEatenButton::Fields owner = fields;
    MarkEatenButton button(owner);
    raised = &button;
    // The handler runs inside click(), so the new fields arrive before the button decides whether
    // the action has already settled.
    QObject::connect(&button, &MarkEatenButton::markRequested, [&] {
        MarkEatenButton::Fields running = owner;
        running.inFlight = true;
        raised->setFields(running);
    });
    button.click();
    EXPECT_EQ(button.phase(), MarkEatenButton::Phase::sending);
}

// The day screen end to end: the active meal's card skips its slot, the
// queue's toast undoes it; the active checkup's card opens the form.
TEST(UpNextCardsTest, TheDayScreenSkipsFromTheCardAndUndoesFromTheToast) {
    CardWorld world;
    AppStore app{world.today()};
    // The entry's meal type "lunch" ties it to the first slot, which gives the card a sized entry.
    // A second meal follows, so the queue is not empty once lunch is skipped.
    QJsonObject day =
        DayJson::day(world.today(),
                     {DayJson::meal("l", "Lunch", "upcoming", QStringLiteral("12:30")),
                      DayJson::meal("d", "Dinner", "upcoming", QStringLiteral("19:00"))},
                     {DayJson::entry("e1", QStringLiteral("lunch"), 200, false, "Rice bowl", 130)});
    world.show(day);
    world.answer("/api/tools/skip-slot", 200, {{"skipped", true}});
    world.answer("/api/tools/unskip-slot", 200, {{"unskipped", true}});
    std::unique_ptr<DayBodyView> owned(makeDayBodyView(
        new AppDayScreenHost(&app, nullptr), &world.dayState, nullptr, false,
        DayScreens({&world.api, &world.clock, &world.defaults, &world.scheduler, {}, {}, {}})));
    DayBodyView& body = *owned;
    body.resize(480, 900);
    body.show();
    body.applyNow();
    UpNextMealCard* card = nullptr;
    // The card is created by the view after it has taken in the day, so the test polls for it
    // instead of expecting it right after show().
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return (card = body.findChild<UpNextMealCard*>()) != nullptr; }, 3000));
    ASSERT_NE(card->skipButton(), nullptr);
    card->skipButton()->click();
    SlotQueueView* queue = body.slotQueue();
    ASSERT_NE(queue, nullptr);
    // The toast first appears in the queue's model, after the skip is answered, and then as a
    // widget. Waiting for each in turn shows which stage failed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return queue->model().toast().has_value(); }, 3000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return queue->toast()->isVisible(); }, 3000));
    EXPECT_EQ(queue->toast()->fields().text, QStringLiteral("Lunch skipped"));
    queue->toast()->undoButton()->click();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return world.requestsTo("/api/tools/unskip-slot").size() == 1; }, 3000));
    // Undoing must name the slot that was skipped and its day, although another meal may be the
    // active one by now.
    EXPECT_EQ(CardWorld::bodyOf(world.requestsTo("/api/tools/unskip-slot")[0]),
              (QJsonObject{{"slotId", "l"}, {"date", world.today()}}));
}

TEST(UpNextCardsTest, TheActiveCheckupCardOpensTheForm) {
    CardWorld world;
    AppStore app{world.today()};
    QJsonObject day = DayJson::day(
        world.today(), {DayJson::slot("c", "checkup", "Morning check-in", "upcoming", std::nullopt,
                                      QStringLiteral("07:00")),
                        DayJson::meal("l", "Lunch", "upcoming", QStringLiteral("12:30"))});
    // The source "sheet" makes the card choose the coach wording. Finding that subtitle below
    // shows that the definitions travelled from the day's data into the card's fields.
    day.insert("checkupFieldDefs", QJsonObject{{"source", "sheet"}, {"fields", QJsonArray{}}});
    world.show(day);
    std::unique_ptr<DayBodyView> owned(makeDayBodyView(
        new AppDayScreenHost(&app, nullptr), &world.dayState, nullptr, false,
        DayScreens({&world.api, &world.clock, &world.defaults, &world.scheduler, {}, {}, {}})));
    DayBodyView& body = *owned;
    body.resize(480, 900);
    body.show();
    body.applyNow();
    UpNextCheckupCard* card = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return (card = body.findChild<UpNextCheckupCard*>()) != nullptr; }, 3000));
    EXPECT_EQ(UpNextCheckupCard::derive(card->fields()).subtitle,
              QStringLiteral("Weight and your coach questions."));
    EXPECT_NE(card->skipButton(), nullptr);
    // The click passes from the card through the screen's host into the AppStore, where the open
    // state and the slot's name can be read without finding the form itself.
    card->startButton()->click();
    EXPECT_TRUE(app.checkupSheetOpen());
    EXPECT_EQ(app.checkupSlotName(), QStringLiteral("Morning check-in"));
}

// In catch-up mode the stand-in form's "Skip today" awaits the flow's skip
// and ignores taps meanwhile; close hands back to the flow.
TEST(UpNextCardsTest, CheckupFormSkipAwaitsTheFlow) {
    int skips = 0;
    int closes = 0;
    bool release = false;
    CheckupFormSheet::CatchUpConfig config;
    // Holds the skip open until the test sets release, looking again every 5 ms so that the event
    // loop keeps running. A coroutine lambda reads its captures through the lambda object, so the
    // form's configuration has to stay alive until the coroutine ends.
    config.onSkip = [&]() -> QCoro::Task<> {
        ++skips;
        while (!release)
            co_await QCoro::sleepFor(std::chrono::milliseconds(5));
    };
    CheckupFormSheet form({QStringLiteral("2026-03-10"),
                           QStringLiteral("evening"),
                           QStringLiteral("Evening check-in"),
                           {},
                           config});
    QObject::connect(&form, &CheckupFormSheet::closeRequested, [&] { ++closes; });
    ASSERT_NE(form.skipButton(), nullptr);
    form.skipButton()->click();
    EXPECT_TRUE(form.busy());
    // This tap falls while the first skip is still waiting. The count of 1 below shows that it was
    // dropped and not queued for later.
    form.skipButton()->click();
    release = true;
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form.busy(); }, 3000));
    EXPECT_EQ(skips, 1);
    form.closeButton()->click();
    EXPECT_EQ(closes, 1);
    // Opened by the shell, without the catch-up flow: no "Skip today".
    EXPECT_EQ(CheckupFormSheet({{}, {}, QStringLiteral("Morning"), {}, {}}).skipButton(), nullptr);
}

TEST(UpNextCardsTest, Snapshots) {
    CardWorld world;
    world.answer("/api/tools/propose-meal-plan", 200,
                 {{"proposals", QJsonArray{QJsonObject{{"entryId", "u"}, {"amountG", 45}}}},
                  {"feasible", false}});
    // One eaten, one planned and one unsized entry put the three row states into a single picture.
    const QList<DayPlanEntry> entries = {entry("a", 120, true, "Chicken rice bowl", 160),
                                         entry("b", 80, false, "Greek yogurt", 97),
                                         entry("u", std::nullopt, false, "Side salad", 40)};
    renderBoth("UpNextMealCard", {400, 560}, [&] { return world.card(entries); });
    renderBoth("UpNextMealCard-proposals", {400, 600}, [&] {
        auto* card = world.card(entries);
        // The proposals are awaited inside the factory, so the card already shows them when it is
        // drawn. The answer above says the plan is not feasible, so the explaining message is part
        // of this picture too.
        await(card->model().proposePortions());
        return card;
    });
    renderBoth("UpNextMealCard-empty", {400, 300}, [&] { return world.card({}); });
    for (const auto& named : QList<QPair<QString, DayCheckupCompletion>>{
             {"untouched", DayCheckupCompletion::untouched()},
             {"partial", DayCheckupCompletion::partial(2, 5)},
             {"complete", DayCheckupCompletion::complete()}}) {
        // The name of the completion state goes into the picture's name, so the three variants do
        // not overwrite each other.
        const DayCheckupCompletion& completion = named.second;
        renderBoth("UpNextCheckupCard-" + named.first, {400, 260}, [&] {
            UpNextCheckupCard::Fields fields;
            fields.slot.name = QStringLiteral("Morning check-in");
            fields.slot.usualTime = QStringLiteral("07:00");
            fields.completion = completion;
            return new UpNextCheckupCard(
                fields, std::make_unique<SlotSkipButtonModel>(&world.api, SlotSkipInputs{}));
        });
    }
    renderBoth("UnscheduledGroupRow", {400, 160}, [] {
        return new UnscheduledGroupRow(
            {{entry("n", 30, false, "Almonds", 579), entry("p", std::nullopt, false, "Tea", 1)},
             true});
    });
    renderBoth("SlotUndoToast", {360, 46}, [] {
        return new SlotUndoToast({QStringLiteral("Lunch logged"), false});
    });
    renderBoth("SlotUndoToast-undoing", {360, 46}, [] {
        return new SlotUndoToast({QStringLiteral("Lunch logged"), true});
    });
    renderBoth("SlotTypeBadges", {320, 40}, [] {
        // The badges are small, so one host widget shows them side by side. "snack" is included
        // for the colour of an unknown type, and the stretch at the end keeps the badges to the
        // left at their own width.
        auto* host = new QWidget;
        auto* row = new QHBoxLayout(host);
        for (const char* type : {"meal", "checkup", "training", "snack"})
            row->addWidget(new SlotTypeBadge(QString::fromLatin1(type)));
        row->addStretch(1);
        return host;
    });
    renderBoth("UpNextCardStyle-green", {320, 80}, [] {
        auto* frame = new UpNextCardStyle(SlotAccent::green);
        frame->content()->addWidget(new QLabel(QStringLiteral("Training")));
        return frame;
    });
    renderBoth("CheckupFormSheet", {400, 300}, [] {
        return new CheckupFormSheet(
            {{}, {}, QStringLiteral("Evening check-in"), {}, CheckupFormSheet::CatchUpConfig{}});
    });
    renderBoth("SlotSkipButton", {320, 38}, [&] {
        SlotSkipInputs in;
        in.slot = lunch();
        return new SlotSkipButton(std::make_unique<SlotSkipButtonModel>(&world.api, in));
    });
    renderBoth("SlotSkipSheet", {420, 400}, [&] {
        SlotSkipInputs in;
        in.slot = lunch();
        // The lunch slot is turned into a training slot, and two target types are supplied so that
        // the sheet has day types to choose from.
        in.slot.slotType = DaySlotType::training;
        in.slot.name = QStringLiteral("Evening run");
        in.availableTargetTypes = {{"t", "Training", "More carbs", false, true},
                                   {"r", "Rest", "Fewer carbs on days off", true, false}};
        return new SlotSkipSheet(std::make_unique<SlotSkipSheetModel>(&world.api, in));
    });
}

} // namespace
