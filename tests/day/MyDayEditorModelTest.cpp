/*
 * Runs MyDayEditorModel against scripted HTTP answers and a hand-advanced scheduler, covering
 * removal, undo, selection, reordering, first load and closing. The tests script the answers,
 * build the model over an EditorWorld, start the first load with appeared(), then act and compare
 * the model's state with the requests the backend recorded. Answers have to be scripted before the
 * step that sends the request. The world is declared before the model, which is given pointers
 * into it and a callback that writes to it.
 */
#include "day/MyDayEditorModel.h"

#include "day/DayScreenWorld.h"
#include "support/Await.h"
#include "support/Gate.h"

#include <gtest/gtest.h>

// The "My day" editor's model over the fake backend, its undo window on a
// scheduler the test drives.

namespace {

const std::string kGet = "/api/tools/get-day-structure";
const std::string kUpdate = "/api/tools/update-day-slot";
const std::string kRemove = "/api/tools/remove-day-slot";

// The name is the id in upper case, which is why removing "b" is expected to show "Removed B".
QJsonObject slotJson(const QString& id, qint64 sortOrder) {
    return {{"id", id},
            {"slotType", "meal"},
            {"name", id.toUpper()},
            {"sortOrder", sortOrder},
            {"weekdayOverrides", QJsonArray{}}};
}

struct EditorWorld : DayScreenWorld {
    int changes = 0;
    MyDayEditorModel::Inputs inputs() {
        MyDayEditorModel::Inputs in;
        // The callback captures the world, so the world has to outlive removals that are still
        // reporting back after their model is gone.
        in.onStructureChanged = [this] { ++changes; };
        return in;
    }
    // The position in the list becomes the sortOrder: {"a", "b", "c"} is served with 0, 1 and 2.
    void serveSlots(const QStringList& ids) {
        QJsonArray array;
        for (int i = 0; i < ids.size(); ++i)
            array.append(slotJson(ids[i], i));
        answer(kGet, 200, {{"slots", array}});
    }
    // Keeps the order in which the backend lists the requests, so a comparison checks the sending
    // order as well as the ids.
    QStringList removedIds() const {
        QStringList ids;
        for (const auto& request : requestsTo(kRemove))
            ids.append(bodyOf(request).value("slotId").toString());
        return ids;
    }
    static QStringList ids(const QList<DayStructureSlot>& list) {
        QStringList out;
        for (const DayStructureSlot& slot : list)
            out.append(slot.id);
        return out;
    }
};

} // namespace

TEST(MyDayEditorModelTest, RemovalsWaitBehindOneToastAndGoTogetherAfterFiveSeconds) {
    EditorWorld world;
    world.serveSlots({"a", "b", "c"});
    world.answer(kRemove, 200, {{"removed", true}});
    MyDayEditorModel model(&world.api, &world.scheduler, world.inputs());
    EXPECT_EQ(model.mainArea(), MyDayEditorModel::MainArea::loading);
    await(model.appeared());
    EXPECT_EQ(model.mainArea(), MyDayEditorModel::MainArea::list);

    model.deleteSlot(QStringLiteral("b"));
    EXPECT_EQ(model.toastText(), QStringLiteral("Removed B"));
    // The first removal is staged at 0 ms and the second at 3000 ms. At 7000 ms the first one's
    // own five seconds are over, yet nothing may have been sent; the last 1000 ms reach 8000 ms,
    // five seconds after the second.
    world.scheduler.advance(3000);
    model.deleteSlot(QStringLiteral("a"));
    EXPECT_EQ(model.toastText(), QStringLiteral("Removed 2 items"));
    EXPECT_EQ(EditorWorld::ids(model.visibleSlots()), QStringList{"c"});
    // The second removal restarted the window for both.
    world.scheduler.advance(4000);
    EXPECT_TRUE(world.requestsTo(kRemove).empty());
    // Scripted before the window ends, so that a load following the removals finds a list without
    // "a" and "b".
    world.serveSlots({"c"});
    world.scheduler.advance(1000);
    // Advancing the scheduler only starts the sending. The answers arrive through the event loop,
    // so the test has to wait for them.
    ASSERT_TRUE(waitUntil([&] { return model.pendingSlots().isEmpty(); }));
    EXPECT_EQ(world.removedIds(), (QStringList{"b", "a"}));
    EXPECT_EQ(EditorWorld::ids(model.visibleSlots()), QStringList{"c"});
    // Two removals that go out together count as one structure change.
    EXPECT_EQ(world.changes, 1);
    EXPECT_FALSE(model.toastText());
}

TEST(MyDayEditorModelTest, UndoBringsBackOnlyWhatWasNotSent) {
    EditorWorld world;
    world.serveSlots({"a", "b", "c"});
    MyDayEditorModel model(&world.api, &world.scheduler, world.inputs());
    await(model.appeared());
    model.deleteSlot(QStringLiteral("a"));
    model.undoPendingRemoval();
    EXPECT_EQ(EditorWorld::ids(model.visibleSlots()), (QStringList{"a", "b", "c"}));
    // 6000 ms is more than the five-second window, so a removal that undo had failed to cancel
    // would show up as a request here.
    world.scheduler.advance(6000);
    EXPECT_TRUE(world.requestsTo(kRemove).empty());

    // "a" goes out (held by the backend), then "b" is staged; Undo brings
    // back "b" only: "a" stays gone until its removal returns.
    auto gate = std::make_shared<Gate>();
    // The handler blocks until the gate opens, which keeps the removal of "a" unanswered. It holds
    // its own share of the gate, so the gate lasts as long as the handler does.
    world.backend.on("POST", kRemove, [gate](const FakeBackend::Request&) {
        gate->wait();
        return FakeBackend::Response::json(200, R"({"removed":true})");
    });
    model.deleteSlot(QStringLiteral("a"));
    // Leaving the active state sends the waiting removal at once: the scheduler is not advanced
    // here.
    model.sceneLeftActive();
    // The request must have reached the backend before "b" is staged; otherwise "a" might still be
    // undoable and the test would not separate the two.
    ASSERT_TRUE(waitUntil([&] { return world.requestsTo(kRemove).size() == 1; }));
    model.deleteSlot(QStringLiteral("b"));
    model.undoPendingRemoval();
    EXPECT_EQ(EditorWorld::ids(model.visibleSlots()), (QStringList{"b", "c"}));
    // With "b" restored, the toast goes back to naming the removal that is still in flight.
    EXPECT_EQ(model.toastText(), QStringLiteral("Removed A"));
    world.serveSlots({"b", "c"});
    gate->open();
    ASSERT_TRUE(waitUntil([&] { return model.pendingSlots().isEmpty(); }));
    EXPECT_EQ(world.removedIds(), QStringList{"a"});
    EXPECT_EQ(EditorWorld::ids(model.visibleSlots()), (QStringList{"b", "c"}));
}

TEST(MyDayEditorModelTest, SelectionDeletesTheChosenRowsInListOrder) {
    EditorWorld world;
    world.serveSlots({"a", "b", "c"});
    world.answer(kRemove, 200, {{"removed", true}});
    MyDayEditorModel model(&world.api, &world.scheduler, world.inputs());
    await(model.appeared());
    EXPECT_EQ(model.deleteLabel(), QStringLiteral("Delete"));
    model.enterSelection(QStringLiteral("c"));
    model.toggleSelection(QStringLiteral("a"));
    EXPECT_EQ(model.title(), QStringLiteral("2 selected"));
    EXPECT_EQ(model.deleteLabel(), QStringLiteral("Delete (2)"));
    EXPECT_FALSE(model.showsEditToggle());
    model.moveShown({0}, 3); // drags do nothing while selecting
    EXPECT_TRUE(world.requestsTo(kUpdate).empty());
    model.deleteSelected();
    EXPECT_FALSE(model.selectionMode());
    // The rows were chosen as "c", then "a", but they are staged in the order of the list.
    EXPECT_EQ(EditorWorld::ids(model.pendingSlots()), (QStringList{"a", "c"}));
    model.closing(); // the sheet closes: the removals go at once
    ASSERT_TRUE(waitUntil([&] { return model.pendingSlots().isEmpty(); }));
    EXPECT_EQ(world.removedIds(), (QStringList{"a", "c"}));
}

TEST(MyDayEditorModelTest, ADragWhileRemovalsWaitMovesTheRowsOfTheFullList) {
    EditorWorld world;
    world.serveSlots({"a", "b", "c", "d"});
    // One answer serves all the updates. Its id matches no row, which does not matter because the
    // test reads the local order and the request bodies.
    world.answer(kUpdate, 200, {{"slot", QJsonObject{{"id", "x"}}}});
    MyDayEditorModel model(&world.api, &world.scheduler, world.inputs());
    await(model.appeared());
    model.deleteSlot(QStringLiteral("b"));
    // Shown: a, c, d. Dragging d (shown 2) to the top moves d above a in the
    // full list a, b, c, d.
    model.moveShown({2}, 0);
    // Shown index 2 is full index 3, because the hidden "b" still counts in the store. The order
    // is checked without waiting, so the move has to be applied before the updates return.
    EXPECT_EQ(EditorWorld::ids(model.store().slots_()), (QStringList{"d", "a", "b", "c"}));
    ASSERT_TRUE(waitUntil([&] { return !model.store().reorderBusy(); }));
    QStringList reordered;
    for (const auto& request : world.requestsTo(kUpdate))
        reordered.append(EditorWorld::bodyOf(request).value("slotId").toString());
    // All four positions changed (d from 3 to 0, a to 1, b to 2, c to 3), so four updates go out,
    // one of them for "b", whose removal is pending.
    EXPECT_EQ(reordered, (QStringList{"d", "a", "b", "c"}));
}

TEST(MyDayEditorModelTest, AFailedFirstLoadShowsTheListWithItsErrorNotTheFirstRunPanel) {
    {
        EditorWorld world;
        world.answer(kGet, 500, {});
        MyDayEditorModel model(&world.api, &world.scheduler, world.inputs());
        await(model.appeared());
        EXPECT_EQ(model.mainArea(), MyDayEditorModel::MainArea::list);
        EXPECT_EQ(model.store().errorText(), DayStructureStore::errorMessage());
    }
    {
        EditorWorld world;
        world.serveSlots({});
        MyDayEditorModel model(&world.api, &world.scheduler, world.inputs());
        await(model.appeared());
        // A load that succeeds with no slots leads to the first-run panel. Choosing to build by
        // hand switches to the list, where the edit toggle stays hidden while there are no rows.
        EXPECT_EQ(model.mainArea(), MyDayEditorModel::MainArea::firstRun);
        model.chooseBuildManually();
        EXPECT_EQ(model.mainArea(), MyDayEditorModel::MainArea::list);
        EXPECT_FALSE(model.showsEditToggle());
    }
}

TEST(MyDayEditorModelTest, TheSheetCanCloseWhileItsRemovalsAreStillBeingSent) {
    EditorWorld world;
    world.serveSlots({"a", "b"});
    auto gate = std::make_shared<Gate>();
    world.backend.on("POST", kRemove, [gate](const FakeBackend::Request&) {
        gate->wait();
        return FakeBackend::Response::json(200, R"({"removed":true})");
    });
    {
        MyDayEditorModel model(&world.api, &world.scheduler, world.inputs());
        await(model.appeared());
        model.deleteSlot(QStringLiteral("a"));
        model.deleteSlot(QStringLiteral("b"));
        // The model is destroyed right after this call, while the gate still holds back the
        // removal answers.
        model.closing();
    }
    gate->open();
    ASSERT_TRUE(waitUntil([&] { return world.requestsTo(kRemove).size() == 2; }));
    // The change is reported once for the batch even though the model no longer exists, so the
    // reporting must not go through it.
    ASSERT_TRUE(waitUntil([&] { return world.changes == 1; }));
    EXPECT_EQ(world.removedIds(), (QStringList{"a", "b"}));
}

// Closing the sheet before its first load answers deletes the store with the
// load in flight: the load ends as the store goes, and nothing may read the
// half-destroyed store afterwards.
TEST(MyDayEditorModelTest, TheSheetCanCloseWhileItsFirstLoadIsStillWaiting) {
    EditorWorld world;
    auto gate = std::make_shared<Gate>();
    world.backend.on("POST", kGet, [gate](const FakeBackend::Request&) {
        gate->wait();
        return FakeBackend::Response::json(200, R"({"slots":[]})");
    });
    {
        MyDayEditorModel model(&world.api, &world.scheduler, world.inputs());
        // The task is not awaited, because it could not finish before the gate opens.
        model.appeared();
        ASSERT_TRUE(waitUntil([&] { return world.requestsTo(kGet).size() == 1; }));
    }
    gate->open();
    // Runs what is queued on the main loop now that the model is gone. There is no expectation to
    // check: the test passes by getting to its end.
    QCoreApplication::processEvents();
}
