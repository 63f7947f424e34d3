/*
 * Drives a CatchUpSheetModel through a day and compares its state with the requests the fake
 * backend recorded. A test first puts a day into the store with showDay and then builds the sheet,
 * which seeds itself from that day, so the order of the two matters. Answers arrive one by one,
 * through the batch or through the checkup calls, and the tests read back the index, the answered
 * set and the toast. Reloads and undos finish later, hence the load count taken before an action
 * and the waitUntil after it; toast expiry runs on the scheduler's manual time.
 */
#include "DayScreenWorld.h"
#include "day/CatchUpSheetModel.h"
#include "platform/Haptics.h"
#include "support/Await.h"

#include <gtest/gtest.h>

// The catch-up sheet's walk through the day's catch-up slots, on the real day
// store and client over the fake backend: seeding, stepping, answers and their
// toasts, the batch of open meals, and the checkup form's road.

namespace {

// Records the two callbacks a sheet reports through, as a counter and a list. The callbacks
// capture this object and the sheet gets pointers to its store, client, scheduler and clock, so a
// test declares the world before the sheet and does not move it.
struct SheetWorld : DayScreenWorld {
    int dismissed = 0;
    QStringList added;

    // Today with the given catch-up slots and plan entries.
    void showDay(const QJsonArray& catchUp, const QJsonArray& entries = {}) {
        // The same array goes to the day builder and under catchUpSlots; insert replaces the value
        // if the key is already there.
        QJsonObject json = DayJson::day(today(), catchUp, entries);
        json.insert("catchUpSlots", catchUp);
        show(json);
    }
    // Returns a sheet that has already taken its slots from the day in the store, so a test that
    // needs slots calls showDay first.
    std::unique_ptr<CatchUpSheetModel> sheet() {
        auto model = std::make_unique<CatchUpSheetModel>(
            CatchUpSheetModel::Services{&dayState, &api, &scheduler, &clock}, today(),
            [this](const QString& text) { added.append(text); }, [this] { ++dismissed; });
        model->seed();
        return model;
    }
    // A running total, so tests compare it with a value taken before the action instead of a fixed
    // number.
    int dayLoads() const { return int(requestsTo("/api/chat/day-state").size()); }
    // Keeps the order in which the ids were sent. A body without an ids array gives an empty list,
    // since a missing key converts to an empty array.
    static QStringList idsOf(const FakeBackend::Request& request) {
        QStringList ids;
        for (const QJsonValue& id : bodyOf(request)["ids"].toArray())
            ids.append(id.toString());
        return ids;
    }
};

QJsonArray threeMeals() {
    return {DayJson::meal("b", "Breakfast"), DayJson::meal("l", "Lunch"),
            DayJson::meal("d", "Dinner")};
}

// The fourth argument is the verified flag: only b2 starts verified, which leaves b1, l1, d1 and
// d2 for the batch. d2 has no amount, to show that the batch does not need one.
QJsonArray threeMealsEntries() {
    return {DayJson::entry("b1", QStringLiteral("breakfast"), 80, false, "Oats", 370),
            DayJson::entry("b2", QStringLiteral("breakfast"), 100, true, "Milk", 60),
            DayJson::entry("l1", QStringLiteral("lunch"), 200, false, "Rice bowl", 160),
            DayJson::entry("d1", QStringLiteral("dinner"), 250, false, "Salmon", 208),
            DayJson::entry("d2", QStringLiteral("dinner"), std::nullopt, false, "Salad", 40)};
}

// An undo that finishes at once and sends nothing, for toasts whose undo has no effect on the day.
QCoro::Task<> noUndo() {
    co_return;
}

} // namespace

TEST(CatchUpSheetTest, WithoutCatchUpSlotsTheSheetIsEmptyAndStill) {
    SheetWorld world;
    world.showDay({});
    auto sheet = world.sheet();
    EXPECT_EQ(sheet->progressCaption(), "0 of 0 answered");
    EXPECT_FALSE(sheet->currentSlot());
    // Zero of zero does not count as finished, so an empty sheet must not report that all is
    // answered.
    EXPECT_FALSE(sheet->allAnswered());
    EXPECT_FALSE(sheet->canGoBack());
    EXPECT_FALSE(sheet->canGoNext());
    EXPECT_TRUE(sheet->unansweredMealSlots().isEmpty());
}

TEST(CatchUpSheetTest, SlotsAreTakenOnceAndAnUnknownSlotIsNoMealSlot) {
    SheetWorld world;
    world.showDay({DayJson::meal("b", "Breakfast"), DayJson::slot("w", "stretching", "Wind down")},
                  {DayJson::entry("b1", QStringLiteral("breakfast"), 80, false, "Oats", 370)});
    auto sheet = world.sheet();
    // The helper has seeded the sheet once already; a second seed must leave two slots, not four.
    sheet->seed();
    ASSERT_EQ(sheet->slotList().size(), 2);
    EXPECT_EQ(sheet->progressCaption(), "0 of 2 answered");
    // Both slots are open, but only breakfast is of a meal kind, so the batch would take one of
    // the two.
    EXPECT_EQ(sheet->unansweredMealSlots().size(), 1);
    // The unknown slot gets the meal card, with no entries of its own.
    EXPECT_TRUE(sheet->entriesFor(sheet->slotList()[1]).isEmpty());
}

TEST(CatchUpSheetTest, AnAnswerMovesToTheFirstOpenSlotFromTheTop) {
    SheetWorld world;
    world.showDay(threeMeals(), threeMealsEntries());
    auto sheet = world.sheet();
    sheet->next();
    sheet->next();
    EXPECT_EQ(sheet->index(), 2);
    EXPECT_FALSE(sheet->canGoNext());
    // Taken before the answer, because markAnswered starts a reload that arrives later.
    const int loads = world.dayLoads();
    sheet->markAnswered("d");
    EXPECT_EQ(sheet->index(), 0); // back to breakfast, not on from dinner
    EXPECT_EQ(sheet->progressCaption(), "1 of 3 answered");
    EXPECT_TRUE(waitUntil([&] { return world.dayLoads() > loads; }));
    EXPECT_FALSE(sheet->toast()); // a settle shows no toast

    // A late answer of a card marks that card's own slot, not the one on show.
    sheet->next(); // lunch on show
    // Breakfast and dinner are now answered, so the first open slot from the top is lunch. That is
    // why the index is still 1 afterwards.
    sheet->recordAnswer("b", "Breakfast logged", noUndo);
    EXPECT_TRUE(sheet->answered().contains("b"));
    EXPECT_FALSE(sheet->answered().contains("l"));
    EXPECT_EQ(sheet->index(), 1);
    ASSERT_TRUE(sheet->toast());
    EXPECT_EQ(sheet->toast()->text, "Breakfast logged");

    // Stepping back onto an answered slot keeps it answered.
    sheet->back();
    EXPECT_EQ(sheet->currentSlot()->slotId, "b");
    EXPECT_TRUE(sheet->answered().contains("b"));
    // Breakfast is on show here, yet the id decides: this closes lunch, the last open slot.
    sheet->markAnswered("l");
    EXPECT_TRUE(sheet->allAnswered());
    EXPECT_EQ(sheet->progressCaption(), "3 of 3 answered");
}

TEST(CatchUpSheetTest, ASecondToastReplacesTheFirstWithItsOwnTenSeconds) {
    SheetWorld world;
    world.showDay(threeMeals(), threeMealsEntries());
    auto sheet = world.sheet();
    int firstUndone = 0;
    int secondUndone = 0;
    sheet->recordAnswer("b", "Breakfast logged", [&]() -> QCoro::Task<> {
        // The lambda is a plain function that returns noUndo's task, so the counter rises when the
        // undo is called, not when its task is awaited.
        ++firstUndone;
        return noUndo();
    });
    // The first toast starts at 0 s and the second at 6 s. At 12 s the first one's ten seconds are
    // over while the second has run for six, so it must still be there; the last step of 4.1 s
    // takes it to 10.1 s and it goes.
    world.scheduler.advance(6000);
    sheet->recordAnswer("l", "Lunch logged", [&]() -> QCoro::Task<> {
        ++secondUndone;
        return noUndo();
    });
    world.scheduler.advance(6000); // the first toast's time is over, not the second's
    ASSERT_TRUE(sheet->toast());
    EXPECT_EQ(sheet->toast()->text, "Lunch logged");
    world.scheduler.advance(4100);
    EXPECT_FALSE(sheet->toast());

    // Undo: only the toast on show; the caption and the answers stay.
    sheet->recordAnswer("d", "Dinner logged", [&]() -> QCoro::Task<> {
        ++secondUndone;
        return noUndo();
    });
    // A haptic left from the earlier answers could satisfy the success check below; after this it
    // has to come from the undo.
    Haptics::clearRecorded();
    const int loads = world.dayLoads();
    sheet->undoToast();
    sheet->undoToast(); // a second tap while undoing does nothing
    ASSERT_TRUE(waitUntil([&] { return !sheet->toast(); }));
    // Replacing a toast drops its undo without running it.
    EXPECT_EQ(firstUndone, 0);
    // Lunch and dinner share this counter, so 1 means that the expired lunch toast was not undone
    // and that the double tap undid dinner once.
    EXPECT_EQ(secondUndone, 1);
    EXPECT_EQ(sheet->progressCaption(), "3 of 3 answered");
    EXPECT_TRUE(sheet->allAnswered());
    EXPECT_TRUE(waitUntil([&] { return world.dayLoads() > loads; }));
    EXPECT_TRUE(Haptics::recorded().contains("notification.success"));
}

TEST(CatchUpSheetTest, TheBatchSkipsARefusedSlotAndUndoesOnlyWhatItVerified) {
    SheetWorld world;
    world.showDay(threeMeals(), threeMealsEntries());
    // The reply depends on the ids: the request with l1 gets a 200 whose body carries an error.
    // The sheet takes that as a refusal of this one slot and goes on to dinner.
    world.backend.on("POST", "/api/tools/verify-meal-entries",
                     [](const FakeBackend::Request& request) {
                         const QStringList ids = SheetWorld::idsOf(request);
                         if (ids.contains("l1"))
                             return FakeBackend::Response::json(200, R"({"error":"locked"})");
                         return FakeBackend::Response::json(200, R"({"verifiedCount":1})");
                     });
    world.answer("/api/tools/update-meal-entries", 200, {{"ok", true}});
    auto sheet = world.sheet();
    ASSERT_EQ(sheet->unansweredMealSlots().size(), 3);
    await(sheet->answerAllAsPlanned());

    const auto verifies = world.requestsTo("/api/tools/verify-meal-entries");
    // One request per meal, sent in slot order, so index 0 is breakfast and index 2 is dinner.
    ASSERT_EQ(verifies.size(), 3u);
    EXPECT_EQ(SheetWorld::idsOf(verifies[0]), QStringList({"b1"})); // only the unverified
    // The batch takes every unverified entry of the meal, sized or not.
    EXPECT_EQ(SheetWorld::idsOf(verifies[2]), QStringList({"d1", "d2"}));
    EXPECT_EQ(sheet->answered(), QSet<QString>({"b", "d"}));
    EXPECT_EQ(sheet->currentSlot()->slotId, "l"); // the refused slot is shown again
    EXPECT_FALSE(sheet->batchInFlight());
    ASSERT_TRUE(sheet->toast());
    EXPECT_EQ(sheet->toast()->text, "Meals logged");

    sheet->undoToast();
    ASSERT_TRUE(waitUntil([&] { return !sheet->toast(); }));
    const auto undos = world.requestsTo("/api/tools/update-meal-entries");
    // A single edit request undoes the whole batch. l1 is absent because it was refused, and b2
    // because it was verified before the batch began.
    ASSERT_EQ(undos.size(), 1u);
    QStringList undone;
    for (const QJsonValue& edit : DayScreenWorld::bodyOf(undos[0])["edits"].toArray()) {
        undone.append(edit["id"].toString());
        // The edit carries the verified flag alone, so an undo leaves the entry's other values
        // untouched.
        EXPECT_EQ(edit["changes"].toObject(), QJsonObject({{"verified", false}}));
    }
    EXPECT_EQ(undone, QStringList({"b1", "d1", "d2"}));
    // The sheet's count stays: the undone meals show only in the day.
    EXPECT_EQ(sheet->answered(), (QSet<QString>{"b", "d"}));
}

TEST(CatchUpSheetTest, AFailedBatchStopsWithoutAToast) {
    SheetWorld world;
    // Breakfast has nothing left to verify: answered without a request.
    world.showDay(threeMeals(),
                  {DayJson::entry("b1", QStringLiteral("breakfast"), 80, true, "Oats", 370),
                   DayJson::entry("l1", QStringLiteral("lunch"), 200, false, "Rice", 160),
                   DayJson::entry("d1", QStringLiteral("dinner"), 250, false, "Salmon", 208)});
    // Unlike an error inside a 200 body, a 500 ends the batch: lunch is tried and fails, dinner is
    // not sent, and so one request is recorded.
    world.answer("/api/tools/verify-meal-entries", 500, {{"error", "down"}});
    auto sheet = world.sheet();
    Haptics::clearRecorded();
    const int loads = world.dayLoads();
    await(sheet->answerAllAsPlanned());
    EXPECT_EQ(world.requestsTo("/api/tools/verify-meal-entries").size(), 1u);
    EXPECT_EQ(sheet->answered(), QSet<QString>({"b"}));
    EXPECT_FALSE(sheet->toast());
    EXPECT_EQ(sheet->currentSlot()->slotId, "l");
    EXPECT_TRUE(Haptics::recorded().contains("impact.medium"));
    // The day is reloaded although the batch failed.
    EXPECT_TRUE(waitUntil([&] { return world.dayLoads() > loads; }));
}

TEST(CatchUpSheetTest, ACheckupFormOpensOnceAndNotAgainAfterTheUserLeftIt) {
    SheetWorld world;
    world.showDay(
        {DayJson::slot("c", "checkup", "Evening check-in"), DayJson::meal("d", "Dinner")});
    auto sheet = world.sheet();
    // The test calls cardShown itself, as no view is built here; for a checkup slot it opens the
    // form.
    sheet->cardShown();
    EXPECT_EQ(sheet->activeCheckupSlotId(), "c");
    sheet->leaveCheckupForm();
    EXPECT_FALSE(sheet->activeCheckupSlotId());
    // Leaving the form is remembered per slot. The entry stops cardShown from opening the form
    // again but does not hold back openCheckup.
    EXPECT_TRUE(sheet->poppedCheckupSlots().contains("c"));
    sheet->next();
    sheet->back();
    sheet->cardShown();
    EXPECT_FALSE(sheet->activeCheckupSlotId()); // a form the user left does not reopen
    sheet->openCheckup("c");                    // the card's own button still opens it
    EXPECT_EQ(sheet->activeCheckupSlotId(), "c");

    struct Case {
        const char* answer;
        bool settles;
    };
    // The order of the cases matters: a plain error keeps the slot open and the form up, so the
    // same slot can be skipped again. not_found then settles it and closes the form.
    for (const Case& c :
         {Case{R"({"error":"x"})", false}, Case{R"({"error":"not_found"})", true}}) {
        SCOPED_TRACE(c.answer);
        world.backend.on("POST", "/api/tools/skip-slot",
                         FakeBackend::Response::json(200, c.answer));
        await(sheet->skipCheckupSlot("c"));
        EXPECT_EQ(sheet->answered().contains("c"), c.settles);
        EXPECT_EQ(sheet->activeCheckupSlotId().has_value(), !c.settles);
    }
    EXPECT_EQ(sheet->currentSlot()->slotId, "d");
    const auto skips = world.requestsTo("/api/tools/skip-slot");
    // Stops the test here if no skip was sent, since back() on an empty list is undefined.
    ASSERT_FALSE(skips.empty());
    EXPECT_EQ(DayScreenWorld::bodyOf(skips.back()),
              QJsonObject({{"slotId", "c"}, {"date", world.today()}}));
}

TEST(CatchUpSheetTest, CompletingTheFormSettlesItsSlotAndClosingReloadsOnce) {
    SheetWorld world;
    world.showDay(
        {DayJson::slot("c", "checkup", "Morning check-in"), DayJson::meal("b", "Breakfast")});
    auto sheet = world.sheet();
    sheet->cardShown();
    // Settling does three things at once: it closes the form, marks the slot and moves to the next
    // open one.
    sheet->settleCheckup("c");
    EXPECT_FALSE(sheet->activeCheckupSlotId());
    EXPECT_TRUE(sheet->answered().contains("c"));
    EXPECT_EQ(sheet->currentSlot()->slotId, "b");

    // The call both dismisses the sheet and passes the title on to the callback.
    sheet->addSomething("Breakfast");
    EXPECT_EQ(world.dismissed, 1);
    EXPECT_EQ(world.added, QStringList({"Breakfast"}));

    // A reload may still be running from the settle; it has to be over before the count is taken,
    // or it would be mixed up with the one that closing starts.
    ASSERT_TRUE(waitUntil([&] { return !world.dayState.isRefreshing(); }, 3000));
    const int loads = world.dayLoads();
    sheet->closed();
    sheet->closed();
    EXPECT_TRUE(waitUntil([&] { return world.dayLoads() == loads + 1; }));
}

TEST(CatchUpSheetTest, TheSheetKeepsTheSlotsItTookWhateverTheDayListsLater) {
    SheetWorld world;
    world.showDay({DayJson::meal("b", "Breakfast")},
                  {DayJson::entry("b1", QStringLiteral("breakfast"), 80, false, "Oats", 370)});
    auto sheet = world.sheet();
    sheet->markAnswered("b");
    EXPECT_TRUE(sheet->allAnswered());
    // A reloaded day that lists a slot that came due since, or drops the
    // answered one, changes neither the sheet's slots nor its count.
    for (const QJsonArray& later :
         {QJsonArray{DayJson::meal("l", "Lunch")},
          QJsonArray{DayJson::meal("b", "Breakfast"), DayJson::meal("l", "Lunch")}, QJsonArray{}}) {
        // Only the store changes, as the sheet is not seeded again. The empty list checks that the
        // count does not fall back to 0 of 0.
        world.showDay(later);
        ASSERT_EQ(sheet->slotList().size(), 1);
        EXPECT_EQ(sheet->slotList().front().slotId, "b");
        EXPECT_TRUE(sheet->allAnswered());
        EXPECT_EQ(sheet->progressCaption(), "1 of 1 answered");
    }
}
