/*
 * Runs the set-up sheet's model against a fake backend, from drafts derived out of the day's
 * entries to the end of a save. Both tests derive the drafts first, swap the answer to the slot
 * update, then save and compare the fields a view would show with the requests the backend
 * received. One follows a refusal in the middle of the run and the retry after it. The other holds
 * an answer back so that the model can be probed while it is still saving, then lets the request
 * fail.
 */
#include "day/DayStructureSetupModel.h"

#include "day/DayScreenWorld.h"
#include "support/Await.h"
#include "support/Gate.h"

#include <gtest/gtest.h>

// The set-up sheet's model: drafts from the proposal, the save and its retry.

namespace {

const std::string kUpdate = "/api/tools/update-day-slot";

// Answers for an empty day structure and a day of three entries. Dinner is passed before lunch
// here, yet the first test expects Lunch as the second draft, so the drafts don't simply follow
// the order of this list.
struct SetupWorld : DayScreenWorld {
    int changes = 0;
    SetupWorld() {
        answer("/api/tools/get-day-structure", 200, {{"slots", QJsonArray{}}});
        answer("/api/tools/list-training-types", 200, {{"types", QJsonArray{}}});
        answer(kUpdate, 200, {{"slot", QJsonObject{{"id", "x"}}}});
        show(
            DayJson::day(today(), {},
                         {DayJson::entry("e1", QStringLiteral("breakfast"), 50, false, "Oats", 380),
                          DayJson::entry("e2", QStringLiteral("dinner"), 200, false, "Rice", 130),
                          DayJson::entry("e3", QStringLiteral("lunch"), 150, false, "Soup", 60)}));
    }
};

} // namespace

TEST(DayStructureSetupModelTest, ASaveWithAFailureKeepsTheSavedRowsAndRetriesTheRest) {
    SetupWorld world;
    DayStructureSetupModel model(&world.dayState, &world.api, [&world] { ++world.changes; });
    // Nothing has been derived yet, so there are no drafts and the button is both dimmed and
    // disabled.
    EXPECT_TRUE(model.fields().primaryDimmed);
    EXPECT_FALSE(model.fields().primaryEnabled);
    await(model.deriveDraft());
    ASSERT_EQ(model.draft().size(), 3);
    EXPECT_EQ(model.draft()[1].name, QStringLiteral("Lunch"));

    // The second draft is refused.
    auto count = std::make_shared<std::atomic<int>>(0);
    // Takes the place of the answer set in SetupWorld. The counter runs on across both saves:
    // requests 1 to 3 belong to the first save and only 2 is refused, so the retry arrives as
    // number 4 and succeeds. A refusal is status 200 with an error key, which does not stop the
    // run.
    world.backend.on("POST", kUpdate, [count](const FakeBackend::Request&) {
        return ++*count == 2 ? FakeBackend::Response::json(200, R"({"error":"no"})")
                             : FakeBackend::Response::json(200, R"({"slot":{"id":"x"}})");
    });
    bool closed = false;
    QObject::connect(&model, &DayStructureSetupModel::closeRequested, [&closed] { closed = true; });
    QStringList progress;
    QObject::connect(&model, &DayStructureSetupModel::changed, [&] {
        // The signal may fire more than once with the same text, so only the first sight of each
        // text is kept.
        if (const auto text = model.fields().progressText; text && !progress.contains(*text))
            progress.append(*text);
    });
    await(model.persistAll());
    // The count is of drafts gone through, not of drafts saved: the second is refused, yet the
    // text still moves on to 2 of 3.
    EXPECT_EQ(progress,
              (QStringList{"Adding 0 of 3\u2026", "Adding 1 of 3\u2026", "Adding 2 of 3\u2026"}));
    EXPECT_FALSE(closed);
    DayStructureSetupModel::Fields fields = model.fields();
    EXPECT_EQ(fields.outcomeText, QStringLiteral("2 added, 1 did not save."));
    EXPECT_EQ(fields.outcomeTone, DayStructureSetupModel::OutcomeTone::warn);
    EXPECT_EQ(fields.primaryLabel, QStringLiteral("Try the rest"));
    EXPECT_EQ(fields.primaryAccessibleName, QStringLiteral("Set up my day"));
    EXPECT_TRUE(model.isPersisted(model.draft()[0].localId));
    EXPECT_FALSE(model.isPersisted(model.draft()[1].localId));
    // The owner hears of the change only when no draft is left over, so a partly failed save stays
    // silent and the sheet stays open.
    EXPECT_EQ(world.changes, 0);

    await(model.persistAll());
    EXPECT_TRUE(closed);
    // Three requests from the first save and one from the retry. Index 3 is therefore the retry,
    // and it carries the refused Lunch alone.
    EXPECT_EQ(world.requestsTo(kUpdate).size(), 4u);
    EXPECT_EQ(DayScreenWorld::bodyOf(world.requestsTo(kUpdate)[3]).value("name"),
              QJsonValue("Lunch"));
    EXPECT_EQ(world.changes, 1);
}

TEST(DayStructureSetupModelTest, RowsAreReadOnlyWhileSavingAndAThrowStopsWithTheHardError) {
    SetupWorld world;
    DayStructureSetupModel model(&world.dayState, &world.api, {});
    await(model.deriveDraft());
    auto gate = std::make_shared<Gate>();
    // The handler blocks until the gate opens, which keeps the save in flight while the edits
    // below are tried. The 500 makes the request throw instead of being refused.
    world.backend.on("POST", kUpdate, [gate](const FakeBackend::Request&) {
        gate->wait();
        return FakeBackend::Response::json(500, "{}");
    });
    OwnedTask save = model.persistAll();
    ASSERT_TRUE(model.persisting());
    // A copy taken during the save, so the four edits can be shown to have had no effect. Each
    // would change the list if it were accepted: moving row 0 to 3, for instance, would put it
    // behind the other two.
    const QList<ProposedSlot> before = model.draft();
    model.renameDraft(before[0].localId, QStringLiteral("Second breakfast"));
    model.removeDraft(before[1].localId);
    model.moveDrafts({0}, 3);
    model.appendDraft(ProposedSlot::make("meal", "Snack", std::nullopt));
    EXPECT_EQ(model.draft(), before);
    EXPECT_FALSE(model.fields().rowsEditable);
    EXPECT_FALSE(model.fields().cancelEnabled);
    gate->open();
    await(std::move(save));
    const DayStructureSetupModel::Fields fields = model.fields();
    EXPECT_EQ(fields.outcomeText, DayStructureStore::hardSetupError());
    EXPECT_EQ(fields.outcomeTone, DayStructureSetupModel::OutcomeTone::bad);
    EXPECT_EQ(fields.primaryLabel, QStringLiteral("Set up my day"));
    EXPECT_TRUE(fields.rowsEditable);
    // The throw on the first draft ends the run, so the other two are never sent.
    EXPECT_EQ(world.requestsTo(kUpdate).size(), 1u);

    // Deleting every unsaved row leaves nothing pending: the save reloads,
    // reports the change and closes.
    bool closed = false;
    QObject::connect(&model, &DayStructureSetupModel::closeRequested, [&closed] { closed = true; });
    // The list shrinks with each removal, so the ids are read from a copy, where indexes 0 to 2
    // stay valid.
    const QList<ProposedSlot> drafts = model.draft();
    model.removeDraft(drafts[0].localId);
    model.removeDraft(drafts[1].localId);
    model.removeDraft(drafts[2].localId);
    EXPECT_FALSE(model.fields().primaryEnabled); // no drafts left
    model.appendDraft(ProposedSlot::make("meal", "Snack", std::nullopt));
    world.answer(kUpdate, 200, {{"slot", QJsonObject{{"id", "x"}}}});
    await(model.persistAll());
    EXPECT_TRUE(closed);
}
