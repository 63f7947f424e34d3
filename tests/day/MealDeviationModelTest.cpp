/*
 * Builds a model from planned entries, plays the user's taps on it and checks the numbers it
 * reports and the requests it sends. Sheet wires the model to counters in place of a real screen,
 * and toolPaths reduces the backend's log to the order of the tool calls. Answers are scripted per
 * route before a save runs, and a later answer for the same route replaces the earlier one, which
 * is how a retry is made to succeed.
 */
#include "day/MealDeviationModel.h"

#include "day/DayScreenWorld.h"
#include "platform/Haptics.h"
#include "support/Await.h"

#include <gtest/gtest.h>

// How a planned meal went: amounts, removals, the energy total and the
// three-step save over the fake backend.

namespace {

// Goes through the JSON parser instead of filling the fields by hand, so the model gets entries as
// parsing produces them. Without an amount, the entry counts as 0 g.
DayPlanEntry entry(const QString& id, std::optional<double> amountG, const QString& food,
                   double kcalPer100g) {
    return DayPlanEntry::fromJson(
        JsonReader(DayJson::entry(id, QStringLiteral("lunch"), amountG, false, food, kcalPer100g)));
}

// The callbacks hold this object's address, so a Sheet has to stay where it was built. The model
// also keeps a pointer to the world's api, so the world must be declared first and outlive it.
struct Sheet {
    int saved = 0;
    int dismissed = 0;
    QStringList handedOver;
    std::unique_ptr<MealDeviationModel> model;

    Sheet(DayScreenWorld& world, QList<DayPlanEntry> entries, bool withSkip = false) {
        MealDeviationModel::Inputs inputs;
        inputs.slot.slotId = QStringLiteral("slot-lunch");
        inputs.slot.name = QStringLiteral("Lunch");
        inputs.entries = std::move(entries);
        inputs.date = world.today();
        inputs.onSaved = [this] { ++saved; };
        inputs.onAddSomething = [this](const QString& name) { handedOver.append("add " + name); };
        inputs.onAteSomethingElse = [this](const QString& name) {
            handedOver.append("else " + name);
        };
        // Left unset otherwise, so a test that calls skipWholeMeal has to ask for it.
        if (withSkip)
            inputs.onSkipWholeMeal = [this] { handedOver.append("skip"); };
        inputs.dismiss = [this] { ++dismissed; };
        model = std::make_unique<MealDeviationModel>(std::move(inputs), &world.api);
        model->seedAmounts();
    }
};

// The tool routes asked for since request number `from`.
std::vector<std::string> toolPaths(const DayScreenWorld& world, size_t from = 0) {
    // `from` counts requests of every kind, not just tool calls, so a mark has to be taken from
    // the size of the backend's whole log.
    std::vector<std::string> paths;
    const auto requests = world.backend.requests();
    for (size_t i = from; i < requests.size(); ++i) {
        // Searching backwards from position 0 can only match at the very start, which makes this a
        // prefix test.
        if (requests[i].path.rfind("/api/tools/", 0) == 0)
            paths.push_back(requests[i].path);
    }
    return paths;
}

} // namespace

TEST(MealDeviationModelTest, AmountsRoundAndEachEntryIsRoundedBeforeTheTotal) {
    DayScreenWorld world;
    const QList<DayPlanEntry> entries{entry("a", 120.5, "Rice", 130),
                                      entry("b", 120.4, "Beans", 100),
                                      entry("c", std::nullopt, "Sauce", 200),
                                      entry("d", 50, "Nuts", 100.8), entry("e", 50, "Nuts", 100.8)};
    Sheet sheet(world, entries);
    // Halves round up: 120.5 g becomes 121, while 120.4 g becomes 120.
    EXPECT_EQ(sheet.model->currentGrams(entries[0]), 121);
    EXPECT_EQ(sheet.model->currentGrams(entries[1]), 120);
    EXPECT_EQ(sheet.model->currentGrams(entries[2]), 0);
    // 50 g at 100.8 kcal per 100 g is 50.4, rounded to 50.
    EXPECT_EQ(sheet.model->entryKcal(entries[3]), 50);
    EXPECT_EQ(sheet.model->entryKcal(entries[2]), 0);
    // 157 + 120 + 0 + 50 + 50: rounded per entry (a plain sum of 100.8 would give 101 for d+e).
    EXPECT_EQ(sheet.model->totalKcal(), 377);
    // Unchanged amounts, even rounded ones, send no edit.
    EXPECT_TRUE(sheet.model->changedAmounts().isEmpty());

    // An entry without an amount steps from 0; away and back sends nothing.
    sheet.model->stepDown("c");
    // A step down from 0 lands on the lower bound of 1, so here it raises the amount and counts as
    // a change.
    EXPECT_EQ(sheet.model->currentGrams(entries[2]), 1);
    sheet.model->stepUp("b");
    sheet.model->stepDown("b");
    EXPECT_EQ(sheet.model->changedAmounts(), (QList<QPair<QString, qint64>>{{"c", 1}}));

    // A removed entry leaves the total; undoing it brings back its amount.
    sheet.model->stepUp("a"); // 121 -> 131
    sheet.model->toggleRemoved("a");
    // Without a: b gives 120, c has 1 g at 200 kcal per 100 g and gives 2, and d and e give 50
    // each.
    EXPECT_EQ(sheet.model->totalKcal(), 120 + 2 + 50 + 50);
    // The stepped amount of a is not sent while a is marked as removed.
    EXPECT_EQ(sheet.model->changedAmounts(), (QList<QPair<QString, qint64>>{{"c", 1}}));
    sheet.model->toggleRemoved("a");
    // Removing only marks the entry; the 131 g survive, rather than falling back to the planned
    // 121.
    EXPECT_EQ(sheet.model->currentGrams(entries[0]), 131);

    // Steps clamp at 1 and 2000; a planned 2400 g steps down by 25 and up to 2000.
    Sheet big(world, {entry("x", 2400, "Soup", 40), entry("y", 1, "Salt", 0)});
    big.model->stepDown("x");
    // The upper bound is not applied on the way down, or this would already read 2000. The entries
    // are read back from the model because the list was handed over to it.
    EXPECT_EQ(big.model->currentGrams(big.model->inputs().entries[0]), 2375);
    big.model->stepUp("x");
    big.model->stepUp("x");
    // Stepping up from 2375 lowers the amount to 2000, as the bound applies to the result of a
    // step up.
    EXPECT_EQ(big.model->currentGrams(big.model->inputs().entries[0]), 2000);
    big.model->stepDown("y");
    EXPECT_EQ(big.model->currentGrams(big.model->inputs().entries[1]), 1);
}

TEST(MealDeviationModelTest, SaveSendsAmountsThenDeletionsThenTheConfirmation) {
    DayScreenWorld world;
    world.answer("/api/tools/update-meal-entries", 200, {{"ok", true}});
    world.answer("/api/tools/delete-meal-entries", 200, {{"ok", true}});
    world.answer("/api/tools/verify-meal-entries", 200, {{"verifiedCount", 1}});
    Sheet sheet(world, {entry("a", 100, "Rice", 130), entry("b", 80, "Beans", 100),
                        entry("c", 30, "Sauce", 200)});
    sheet.model->stepUp("a"); // 110
    sheet.model->stepUp("b"); // changed, then removed: only deleted
    sheet.model->toggleRemoved("b");
    // The recorder is shared by all tests, so an earlier impact could otherwise satisfy the check
    // below.
    Haptics::clearRecorded();
    // Both saves are started before either is awaited. The single set of three requests and the
    // single onSaved below show that the second call did nothing.
    auto save = sheet.model->save();
    auto again = sheet.model->save(); // a second tap while saving
    await(std::move(save));
    await(std::move(again));

    EXPECT_EQ(toolPaths(world), (std::vector<std::string>{"/api/tools/update-meal-entries",
                                                          "/api/tools/delete-meal-entries",
                                                          "/api/tools/verify-meal-entries"}));
    // Only a is edited, from 100 to 110. The step on b is dropped because b is removed, and c
    // never changed.
    EXPECT_EQ(
        DayScreenWorld::bodyOf(world.requestsTo("/api/tools/update-meal-entries")[0]),
        (QJsonObject{{"edits", QJsonArray{QJsonObject{
                                   {"id", "a"}, {"changes", QJsonObject{{"amountG", 110}}}}}}}));
    EXPECT_EQ(DayScreenWorld::bodyOf(world.requestsTo("/api/tools/delete-meal-entries")[0]),
              (QJsonObject{{"ids", QJsonArray{"b"}}}));
    // The confirmation names every entry that was kept, changed or not.
    EXPECT_EQ(DayScreenWorld::bodyOf(world.requestsTo("/api/tools/verify-meal-entries")[0]),
              (QJsonObject{{"ids", QJsonArray{"a", "c"}}}));
    EXPECT_EQ(sheet.saved, 1);
    EXPECT_EQ(sheet.dismissed, 1);
    EXPECT_TRUE(Haptics::recorded().contains(QStringLiteral("impact.medium")));

    // Nothing changed: one confirmation. All removed: one deletion. No entries: nothing.
    DayScreenWorld plain;
    plain.answer("/api/tools/verify-meal-entries", 200, {});
    plain.answer("/api/tools/delete-meal-entries", 200, {});
    Sheet unchanged(plain, {entry("a", 100, "Rice", 130), entry("b", 80, "Beans", 100)});
    await(unchanged.model->save());
    // With its only entry removed there is no id left to confirm, so the save ends after the
    // deletion.
    Sheet dropped(plain, {entry("a", 100, "Rice", 130)});
    dropped.model->toggleRemoved("a");
    await(dropped.model->save());
    Sheet empty(plain, {});
    // Sends nothing, yet still counts as a successful save: both callbacks run.
    await(empty.model->save());
    EXPECT_EQ(toolPaths(plain), (std::vector<std::string>{"/api/tools/verify-meal-entries",
                                                          "/api/tools/delete-meal-entries"}));
    EXPECT_EQ(empty.saved, 1);
    EXPECT_EQ(empty.dismissed, 1);
}

TEST(MealDeviationModelTest, AFailingStepStopsAndARetryDoesNotDeleteTheSameEntriesAgain) {
    DayScreenWorld world;
    world.answer("/api/tools/update-meal-entries", 200, {{"ok", true}});
    // The status is 200, so the refusal shows only in the body's error field, and the model has to
    // treat that as a failed step.
    world.answer("/api/tools/delete-meal-entries", 200, {{"error", "locked"}});
    world.answer("/api/tools/verify-meal-entries", 200, {});
    Sheet sheet(
        world,
        {entry("a", 100, "Rice", 130), entry("b", 80, "Beans", 100), entry("c", 30, "Sauce", 200)},
        true);
    sheet.model->stepDown("a");
    sheet.model->toggleRemoved("b");
    await(sheet.model->save());
    // The deletion's refusal stops the save before the confirmation.
    EXPECT_EQ(toolPaths(world), (std::vector<std::string>{"/api/tools/update-meal-entries",
                                                          "/api/tools/delete-meal-entries"}));
    EXPECT_EQ(sheet.model->errorText(), MealDeviationModel::saveFailureText());
    // Busy has to be cleared on failure too, or the retry below would be ignored like a second
    // tap.
    EXPECT_FALSE(sheet.model->busy());
    EXPECT_EQ(sheet.saved, 0);
    EXPECT_EQ(sheet.dismissed, 0);

    // Now the deletion goes through and the confirmation fails.
    size_t mark = world.backend.requests().size();
    world.answer("/api/tools/delete-meal-entries", 200, {{"ok", true}});
    world.answer("/api/tools/verify-meal-entries", 500, {});
    await(sheet.model->save());
    // The amounts go out again although they were accepted the first time; the deletion repeats
    // because it had been refused.
    EXPECT_EQ(toolPaths(world, mark), (std::vector<std::string>{"/api/tools/update-meal-entries",
                                                                "/api/tools/delete-meal-entries",
                                                                "/api/tools/verify-meal-entries"}));
    EXPECT_TRUE(sheet.model->errorText().has_value());

    // The retry sends the amounts again, but not the deletion that already happened.
    mark = world.backend.requests().size();
    world.answer("/api/tools/verify-meal-entries", 200, {});
    await(sheet.model->save());
    EXPECT_EQ(toolPaths(world, mark), (std::vector<std::string>{"/api/tools/update-meal-entries",
                                                                "/api/tools/verify-meal-entries"}));
    // The log also holds the failed confirmation, so the last request is the one to check. The
    // removed b stays out of it even though its deletion was not sent this time.
    EXPECT_EQ(DayScreenWorld::bodyOf(world.requestsTo("/api/tools/verify-meal-entries").back()),
              (QJsonObject{{"ids", QJsonArray{"a", "c"}}}));
    EXPECT_FALSE(sheet.model->errorText().has_value());
    // One in three attempts: the two failed saves did not report back.
    EXPECT_EQ(sheet.saved, 1);

    // The hand-over rows pass the slot's name.
    sheet.model->addSomething();
    sheet.model->ateSomethingElse();
    sheet.model->skipWholeMeal();
    EXPECT_EQ(sheet.handedOver, (QStringList{"add Lunch", "else Lunch", "skip"}));
}
