/*
 * Checks how a day's slots turn into queue rows and what taps, toasts, undos and dropped entries
 * change. The first tests call SlotQueue::derive on hand-made input; the middle ones drive a
 * SlotQueueModel inside QueueWorld, whose callbacks count refreshes and collect started checkups;
 * the last one puts a SlotQueueView over a day state and counts the rows it builds. Two kinds of
 * time are at work: toasts expire when the scheduler is advanced, while undos and requests finish
 * on the real event loop, which settle() runs. A test that needs both has to move both.
 */
#include "day/DayScreenWorld.h"
#include "day/DayScreens.h"
#include "day/SlotCardModels.h"
#include "day/SlotQueueModel.h"
#include "day/views/SlotQueueView.h"
#include "platform/Haptics.h"
#include "support/Await.h"

#include <qcoro/qcorotimer.h>

#include <gtest/gtest.h>

// The queue as a pure function of (slots, expanded, collapsed), and what its
// taps, card outcomes, toasts and drops do, over the fake backend and a
// clock the tests move.

namespace {

using Kind = SlotQueue::RowKind;

// Goes through the real decoder, so unknown states and types reach the queue just as they would
// from a server answer.
QList<DaySlotInstance> slotsOf(const QJsonArray& json) {
    QList<DaySlotInstance> result;
    for (const QJsonValue& value : json)
        result.append(DaySlotInstance::fromJson(JsonReader(value)));
    return result;
}

// The part of a queue row that the table of cases compares. PrintTo is the hook GoogleTest looks
// up to print a value, so a failed comparison shows the id, the kind's number and the two flags
// instead of raw bytes.
struct RowView {
    QString id;
    Kind kind;
    // The defaults let a case name only the id and the kind: {"d", Kind::later} also asserts that
    // the row has no LATER label and is not open.
    bool laterLabel = false;
    bool expanded = false;
    friend bool operator==(const RowView&, const RowView&) = default;
    friend void PrintTo(const RowView& row, std::ostream* out) {
        *out << row.id.toStdString() << ":" << int(row.kind) << (row.laterLabel ? "+LATER" : "")
             << (row.expanded ? "+open" : "");
    }
};

QList<RowView> rowsOf(const SlotQueue& queue) {
    QList<RowView> rows;
    for (const auto& row : queue.rows)
        rows.append({row.slot.slotId, row.kind, row.laterLabel, row.expanded});
    return rows;
}

// Leaves the day state out, so the rows follow from the slots and the two ids alone. The date
// equals today.
SlotQueue derive(const QJsonArray& slotArr, std::optional<QString> expanded = std::nullopt,
                 std::optional<QString> collapsed = std::nullopt) {
    SlotQueue::Input input;
    input.slotList = slotsOf(slotArr);
    input.date = QStringLiteral("2024-03-01");
    input.today = QStringLiteral("2024-03-01");
    input.expandedSlotId = std::move(expanded);
    input.collapsedSlotId = std::move(collapsed);
    return SlotQueue::derive(input);
}

const QJsonObject checkup = DayJson::slot("c", "checkup", "Morning checkup", "done");
const QJsonObject breakfast = DayJson::meal("b", "Breakfast", "done");
const QJsonObject lunch = DayJson::meal("l", "Lunch", "upcoming", QStringLiteral("12:30"));
const QJsonObject run = DayJson::slot("t", "training", "Run", "upcoming");
const QJsonObject dinner = DayJson::meal("d", "Dinner", "upcoming");
// The state "someday" counts neither as answered nor as upcoming, so this slot cannot become
// active by itself or carry the LATER label.
const QJsonObject odd = DayJson::slot("u", "meal", "Odd", "someday");

} // namespace

TEST(SlotQueueTest, RowKindsFollowFromSlotsAndTheTwoIds) {
    struct Case {
        const char* what;
        QJsonArray slotArr;
        std::optional<QString> expanded;
        std::optional<QString> collapsed;
        QList<RowView> rows;
    };
    // The expanded slot is active if it is in the list, otherwise the first upcoming one is. LATER
    // goes on the first upcoming row that is not active. With b done and l, t, d upcoming, l is
    // active and t gets the label; once b is expanded, l gets it. Collapsing changes how the
    // active row is drawn, not which row is active.
    const QList<Case> cases{
        {"the first upcoming slot is active; LATER above the next",
         {breakfast, lunch, run, dinner},
         std::nullopt,
         std::nullopt,
         {{"b", Kind::answered},
          {"l", Kind::activeOpen, false, true},
          {"t", Kind::later, true},
          {"d", Kind::later}}},
        {"an expanded answered slot is active, LATER stands above the first upcoming",
         {breakfast, lunch, dinner},
         QStringLiteral("b"),
         std::nullopt,
         {{"b", Kind::activeOpen, false, true}, {"l", Kind::later, true}, {"d", Kind::later}}},
        {"a collapsed answered active slot folds into its answered row",
         {breakfast, lunch},
         QStringLiteral("b"),
         QStringLiteral("b"),
         {{"b", Kind::activeFolded}, {"l", Kind::later, true}}},
        {"a collapsed upcoming active slot keeps its place, folded",
         {lunch, dinner},
         std::nullopt,
         QStringLiteral("l"),
         {{"l", Kind::activeOpen, false, false}, {"d", Kind::later, true}}},
        {"an active checkup is its header only",
         {DayJson::slot("c", "checkup", "Checkup"), lunch},
         std::nullopt,
         std::nullopt,
         {{"c", Kind::activeCheckupHeader, false, true}, {"l", Kind::later, true}}},
        {"stale ids stop counting",
         {lunch, dinner},
         QStringLiteral("gone"),
         QStringLiteral("gone"),
         {{"l", Kind::activeOpen, false, true}, {"d", Kind::later, true}}},
        {"an unknown state before the first upcoming is a later row without the label",
         {odd, lunch, dinner},
         std::nullopt,
         std::nullopt,
         {{"u", Kind::later}, {"l", Kind::activeOpen, false, true}, {"d", Kind::later, true}}},
        {"no upcoming slot: no active slot and no LATER",
         {checkup, breakfast, odd},
         std::nullopt,
         std::nullopt,
         {{"c", Kind::answered}, {"b", Kind::answered}, {"u", Kind::later}}},
    };
    for (const Case& c : cases) {
        const SlotQueue queue = derive(c.slotArr, c.expanded, c.collapsed);
        // A failure does not stop the loop, and the message names the case, so one run reports all
        // the cases that differ.
        EXPECT_EQ(rowsOf(queue), c.rows) << c.what;
        EXPECT_TRUE(queue.editDayRow) << c.what;
    }
    // A day without slots has neither rows nor the row for editing the day.
    const SlotQueue empty = derive({});
    EXPECT_TRUE(empty.rows.isEmpty());
    EXPECT_FALSE(empty.editDayRow);
}

TEST(SlotQueueTest, RowsShowDetailsKcalAndDropTargetsFromTheDay) {
    QJsonObject day = DayJson::day(
        "2024-03-01",
        {breakfast, DayJson::slot("t", "training", "Gym", "done"), lunch, run,
         DayJson::slot("x", "mystery", "Extra")},
        {DayJson::entry("e1", QStringLiteral("breakfast"), 120, true, "Oats", 250),
         DayJson::entry("e2", QStringLiteral("Breakfast"), 33, true, "Apple", 52),
         DayJson::entry("e3", QStringLiteral("breakfast"), 50, false, "Milk", 60),
         DayJson::entry("e4", QStringLiteral("lunch"), std::nullopt, false, "Soup", 80),
         DayJson::entry("e5", QStringLiteral("brunch"), 100, false, "Waffle", 300)});
    // The day lists two workouts, and a done training row is expected to show both, joined by a
    // comma, instead of its own name "Gym".
    day.insert("training", QJsonArray{QJsonObject{{"type", "Run"}}, QJsonObject{{"type", "Yoga"}}});
    day.insert("daySettled", true);
    SlotQueue::Input input;
    input.state = DayJson::decode(day);
    input.slotList = *input.state->slots_;
    input.date = input.today = QStringLiteral("2024-03-01");
    // Expanding and collapsing the same answered slot gives the folded active row, so the training
    // detail is checked on that kind of row too.
    input.expandedSlotId = QStringLiteral("t");
    input.collapsedSlotId = QStringLiteral("t");
    const SlotQueue queue = SlotQueue::derive(input);

    // Energy is given per 100 g: 120 g at 250 makes 300, and 33 g at 52 makes 17.16, which shows
    // as 17. The uneaten Milk is left out because the row is answered. "breakfast" and "Breakfast"
    // both match the slot, so letter case does not count.
    EXPECT_EQ(queue.rows[0].detail, QStringLiteral("317 kcal")); // eaten only: 300 + 17
    EXPECT_EQ(queue.rows[1].kind, Kind::activeFolded);
    EXPECT_EQ(queue.rows[1].detail, QStringLiteral("Run, Yoga"));
    EXPECT_EQ(queue.rows[2].mealKcal, 0);            // entries without amounts
    EXPECT_EQ(queue.rows[3].mealKcal, std::nullopt); // training
    EXPECT_EQ(queue.rows[4].slot.slotType, DaySlotType::unknown);
    QList<bool> drops;
    for (const auto& row : queue.rows)
        drops.append(row.acceptsDrops);
    // The two meals and the slot of unknown type take drops; the two training slots do not.
    EXPECT_EQ(drops, (QList<bool>{true, false, true, false, true}));
    ASSERT_EQ(queue.unscheduledEntries.size(), 1);
    // No slot is called "brunch", so this entry belongs to no row and is listed apart instead of
    // being lost.
    EXPECT_EQ(queue.unscheduledEntries.first().id, QStringLiteral("e5"));
    EXPECT_TRUE(queue.dayComplete);

    input.date = QStringLiteral("2024-02-29"); // settled, but not today
    EXPECT_FALSE(SlotQueue::derive(input).dayComplete);
}

namespace {

// Base members are built before the model and destroyed after it, so the pointers handed to the
// model stay valid for its whole life. The counters stand above the model for the same reason: its
// callbacks write to them.
struct QueueWorld : DayScreenWorld {
    int refreshes = 0;
    QList<DaySlotInstance> checkups;
    SlotQueueModel model{
        &dayState,
        &api,
        &clock,
        &scheduler,
        QStringLiteral("2024-03-01"),
        callbacks(),
        std::make_unique<SlotCardModels>(DayScreens({&api, &clock, nullptr, nullptr, {}, {}, {}}),
                                         &dayState, QStringLiteral("2024-03-01"))};

    SlotQueueModel::Callbacks callbacks() {
        SlotQueueModel::Callbacks c;
        c.onRefresh = [this] { ++refreshes; };
        c.onStartCheckup = [this](const DaySlotInstance& slot) { checkups.append(slot); };
        return c;
    }
    // An undo that counts its runs and finishes when the test says so.
    struct UndoProbe {
        // Counts how often the undo was started, which is how a double tap running it twice would
        // show.
        int runs = 0;
        bool release = false;
    };
    // The lambda is not a coroutine itself; it passes the probe by value to waitFor, whose frame
    // keeps its own copy. The undo can therefore go on after the function object that started it
    // is gone.
    static SlotQueueModel::Undo undoFor(std::shared_ptr<UndoProbe> probe) {
        return [probe]() -> QCoro::Task<> { return waitFor(probe); };
    }
    static QCoro::Task<> waitFor(std::shared_ptr<UndoProbe> probe) {
        ++probe->runs;
        // Polls on a real timer, so advancing the test scheduler does not finish an undo; the
        // event loop has to run after release is set.
        while (!probe->release)
            co_await QCoro::sleepFor(std::chrono::milliseconds(5));
    }
};

} // namespace

TEST(SlotQueueTest, ANewToastGetsItsFullTenSecondsAndAnOldTimerNeverClearsIt) {
    QueueWorld world;
    world.model.showToast(QStringLiteral("Lunch logged"), {});
    world.scheduler.advance(9000);
    // The second toast appears at 9000 ms, so the first one's timer would fire at 10000 ms. The
    // next advance goes to 18999 ms, past that moment, and the last millisecond reaches 19000 ms,
    // where the second toast's ten seconds end.
    world.model.cardSkipped(slotsOf({dinner}).first(), {});
    EXPECT_EQ(world.model.toast()->text, QStringLiteral("Dinner skipped"));
    world.scheduler.advance(9999);
    ASSERT_TRUE(world.model.toast());
    EXPECT_EQ(world.model.toast()->text, QStringLiteral("Dinner skipped"));
    world.scheduler.advance(1);
    EXPECT_FALSE(world.model.toast());
    // The single refresh comes from the skipped card; showing a toast asks for none.
    EXPECT_EQ(world.refreshes, 1);
}

TEST(SlotQueueTest, UndoRunsOnceKeepsTheToastUntilDoneAndLeavesANewerToastAlone) {
    Haptics::clearRecorded();
    QueueWorld world;
    auto first = std::make_shared<QueueWorld::UndoProbe>();
    world.model.showToast(QStringLiteral("Dinner skipped"), QueueWorld::undoFor(first));
    world.model.undoToast();
    world.model.undoToast(); // a double tap
    EXPECT_TRUE(world.model.undoing());
    // Three times the toast's ten seconds: while its undo runs, the toast must not expire.
    world.scheduler.advance(30000); // an undo longer than the toast's life
    ASSERT_TRUE(world.model.toast());

    auto second = std::make_shared<QueueWorld::UndoProbe>();
    world.model.showToast(QStringLiteral("Run skipped"), QueueWorld::undoFor(second));
    // The undoing flag belongs to the toast on show. A new toast clears it although the first undo
    // is still waiting.
    EXPECT_FALSE(world.model.undoing());
    // The older undo now finishes behind the newer toast. It still refreshes and gives its success
    // haptic, but it must not take down a toast that is not its own.
    first->release = true;
    DayScreenWorld::settle();
    EXPECT_EQ(first->runs, 1);
    EXPECT_EQ(world.refreshes, 1);
    EXPECT_TRUE(Haptics::recorded().contains(QStringLiteral("notification.success")));
    // The newer toast keeps its text, its undo and its ten seconds.
    ASSERT_TRUE(world.model.toast());
    EXPECT_EQ(world.model.toast()->text, QStringLiteral("Run skipped"));
    EXPECT_FALSE(world.model.undoing());
    // The count starts when the second toast was shown, after the 30000 ms, so at 9999 ms it has
    // one left and can still be undone.
    world.scheduler.advance(9999);
    EXPECT_TRUE(world.model.toast());
    world.model.undoToast();
    second->release = true;
    DayScreenWorld::settle();
    EXPECT_EQ(second->runs, 1);
    // Here the toast on show is the one whose undo finished, so it goes away with it.
    EXPECT_FALSE(world.model.toast());
    EXPECT_FALSE(world.model.undoing());
}

TEST(SlotQueueTest, TapsOpenFoldAndStartCheckups) {
    Haptics::clearRecorded();
    QueueWorld world;
    const auto slotArr = slotsOf({DayJson::slot("c", "checkup", "Checkup"), lunch, dinner});
    // A tap on a checkup row hands the slot to the host. It expands nothing and gives no haptic.
    world.model.tapRow(slotArr[0]);
    EXPECT_EQ(world.checkups.size(), 1);
    EXPECT_FALSE(world.model.expandedSlotId());
    EXPECT_TRUE(Haptics::recorded().isEmpty());

    world.model.tapRow(slotArr[2]);
    // The checkup is the first upcoming slot, but the expanded dinner takes precedence over it.
    EXPECT_EQ(world.model.derive(slotArr).activeSlotId, QStringLiteral("d"));
    EXPECT_EQ(Haptics::recorded(), QStringList{QStringLiteral("impact.light")});
    world.model.tapActiveHeader(slotArr[2]);
    EXPECT_EQ(world.model.collapsedSlotId(), QStringLiteral("d"));
    world.model.tapRow(slotArr[2]); // opening again clears the fold
    EXPECT_FALSE(world.model.collapsedSlotId());

    // An answered card closes the expanded slot, so the active one is again the first upcoming in
    // the list, the checkup.
    world.model.cardAnswered(QStringLiteral("Dinner logged"), {});
    EXPECT_FALSE(world.model.expandedSlotId());
    EXPECT_EQ(world.model.derive(slotArr).activeSlotId, QStringLiteral("c"));
}

TEST(SlotQueueTest, ADroppedEntryMovesToTheSlotMealAndAFailedMoveIsSilent) {
    QueueWorld world;
    world.show(
        DayJson::day("2024-03-01", {lunch, dinner},
                     {DayJson::entry("e1", QStringLiteral("Lunch"), 100, false, "Soup", 80),
                      DayJson::entry("e2", QStringLiteral("lunch"), 100, false, "Bread", 250)}));
    const auto slotArr = slotsOf({lunch, dinner, DayJson::slot("s", "meal", "Snack")});
    world.answer("/api/tools/update-meal-entries", 200,
                 QJsonObject{{"ok", true}, {"updatedCount", 1}});

    Haptics::clearRecorded();
    // Three moves that must send nothing: an empty drop, an entry already in that meal ("Lunch"
    // matches whatever its case), and an id the day does not have. The request count further down
    // covers all three.
    EXPECT_FALSE(world.model.handleDrop({}, slotArr[1]));
    EXPECT_FALSE(await(world.model.moveEntry(QStringLiteral("e1"), slotArr[0]))); // same meal
    EXPECT_FALSE(await(world.model.moveEntry(QStringLiteral("nope"), slotArr[1])));
    // A drop is accepted before its request has finished, so true means taken, not moved. The
    // settle that follows gives the move time to end.
    EXPECT_TRUE(world.model.handleDrop({QStringLiteral("e1"), QStringLiteral("e2")}, slotArr[2]));
    DayScreenWorld::settle(200);
    auto sent = world.requestsTo("/api/tools/update-meal-entries");
    ASSERT_EQ(sent.size(), 1u); // only the first item moves
    // The new meal type is the slot's name in lower case: "Snack" is sent as "snack".
    EXPECT_EQ(DayScreenWorld::bodyOf(sent[0]),
              (QJsonObject{
                  {"edits", QJsonArray{QJsonObject{
                                {"id", "e1"}, {"changes", QJsonObject{{"mealType", "snack"}}}}}}}));
    EXPECT_EQ(world.refreshes, 1);
    EXPECT_EQ(Haptics::recorded(), QStringList{QStringLiteral("impact.medium")});

    Haptics::clearRecorded();
    // A move can fail in two ways, by an HTTP error or by an error inside a 200 answer. Both
    // return false without a refresh or a haptic, so the refresh count stays at the 1 of the
    // earlier move.
    world.answer("/api/tools/update-meal-entries", 500, QJsonObject{{"error", "boom"}});
    EXPECT_FALSE(await(world.model.moveEntry(QStringLiteral("e2"), slotArr[1])));
    world.answer("/api/tools/update-meal-entries", 200, QJsonObject{{"error", "no such entry"}});
    EXPECT_FALSE(await(world.model.moveEntry(QStringLiteral("e2"), slotArr[1])));
    EXPECT_EQ(world.refreshes, 1);
    EXPECT_TRUE(Haptics::recorded().isEmpty());
}

// The queue's one update path: a change of the day builds again only the rows
// whose data changed, keyed by slot id; a change of the slots themselves
// builds them all.
TEST(SlotQueueTest, ADayChangeRebuildsOnlyTheRowsWhoseDataChanged) {
    DayScreenWorld world;
    const QJsonArray slotList{DayJson::meal("b", "Breakfast", "done"), DayJson::meal("l", "Lunch"),
                              DayJson::meal("d", "Dinner"), DayJson::meal("s", "Snack")};
    // Changes only dinner's grams or the slot list between two days, so any other row that is
    // rebuilt was rebuilt without need.
    const auto dayWith = [&](double dinnerGrams, const QJsonArray& daySlots) {
        return DayJson::day(
            world.today(), daySlots,
            {DayJson::entry("e1", QStringLiteral("lunch"), 100, false, "Soup", 80),
             DayJson::entry("e2", QStringLiteral("dinner"), dinnerGrams, false, "Rice", 130)});
    };
    // The day has to be in the state before the model gets its slots, which are read from it
    // below.
    world.show(dayWith(200, slotList));
    const DayScreens screens(
        {&world.api, &world.clock, &world.defaults, &world.scheduler, {}, {}, {}});
    auto model = screens.slotQueue(&world.dayState, world.today(), {});
    model->setSlots(world.dayState.state()->slots_.value());
    SlotQueueView view(std::move(model), nullptr);
    // rowsBuilt() is a running total, not the number of rows on screen: it starts at 4 here and
    // goes through 5 and 7 to 12.
    ASSERT_EQ(view.rowsBuilt(), 4);
    const QList<QWidget*> before = view.rowWidgets();

    // Dinner's planned amount changes: only its row shows another figure.
    world.show(dayWith(300, slotList));
    DayScreenWorld::settle();
    EXPECT_EQ(view.rowsBuilt(), 5);
    ASSERT_EQ(view.rowWidgets().size(), 4);
    // Comparing pointers shows that the untouched rows kept their widgets, while dinner's was
    // replaced and not updated in place.
    EXPECT_EQ(view.rowWidgets()[0], before[0]);
    EXPECT_EQ(view.rowWidgets()[1], before[1]);
    EXPECT_NE(view.rowWidgets()[2], before[2]);
    EXPECT_EQ(view.rowWidgets()[3], before[3]);
    // 300 g at 130 per 100 g makes 390.
    EXPECT_EQ(view.queue().rows[2].mealKcal, 390);

    // Opening dinner folds lunch away: the two rows change, the rest stand.
    view.model().tapRow(view.queue().rows[2].slot);
    DayScreenWorld::settle();
    // 5 so far plus the two rows that changed.
    EXPECT_EQ(view.rowsBuilt(), 7);
    EXPECT_EQ(view.rowWidgets()[3], before[3]);

    // A slot that comes builds every row again.
    QJsonArray more = slotList;
    more.append(DayJson::meal("n", "Night snack"));
    world.show(dayWith(300, more));
    // The new slot list reaches the view by this call. The total of 12 is 7 plus five rows, so the
    // changed day and the changed slots together cost one full build, not two.
    view.setSlots(world.dayState.state()->slots_.value());
    DayScreenWorld::settle();
    EXPECT_EQ(view.rowsBuilt(), 12);
    EXPECT_EQ(view.rowWidgets().size(), 5);
}
