/*
 * Drives the day-structure store against a fake backend and compares what it sends with what it
 * then shows, reloads and reports. A change goes out as one or more requests, and each may
 * succeed, be refused (status 200 with an error) or throw (status 500); the last two differ in
 * message and often in what follows. The tests tell them apart by counting structure reads,
 * callback calls and request bodies in order. Where the moment matters, a gate holds an answer
 * back so that the store can be examined, called again or destroyed while a request is under way.
 */
#include "day/DayStructureStore.h"

#include "day/AddToMyDayModel.h"
#include "day/DayScreenWorld.h"
#include "support/Await.h"
#include "support/Gate.h"

#include <gtest/gtest.h>

#include <map>
#include <mutex>

// The day-structure store over the fake backend: what each operation sends,
// and what it shows, reloads and reports when the backend refuses or fails.

namespace {

const std::string kGet = "/api/tools/get-day-structure";
const std::string kUpdate = "/api/tools/update-day-slot";
const std::string kRemove = "/api/tools/remove-day-slot";

// Without a name the id serves as the name, so slotJson("a", 0) is a meal slot called "a" at
// position 0.
QJsonObject slotJson(const QString& id, qint64 sortOrder, const QString& name = {}) {
    return {{"id", id},
            {"slotType", "meal"},
            {"name", name.isEmpty() ? id : name},
            {"sortOrder", sortOrder},
            {"weekdayOverrides", QJsonArray{}}};
}

QJsonObject structure(const QList<QJsonObject>& slotList) {
    QJsonArray array;
    for (const QJsonObject& slot : slotList)
        array.append(slot);
    return {{"slots", array}};
}

// The structure a/b/c at 0, 1, 2 and a counter of its loads.
struct StoreWorld : DayScreenWorld {
    // Built on the api of the base class, which is constructed before the store and destroyed
    // after it.
    DayStructureStore store{&api};
    int onChangedCalls = 0;

    StoreWorld() {
        // Only the answers are set here and nothing is loaded. A test that needs a, b and c in the
        // store has to await load() first, and that read counts in loads().
        answer(kGet, 200, structure({slotJson("a", 0), slotJson("b", 1), slotJson("c", 2)}));
        answer(kUpdate, 200, {{"slot", QJsonObject{{"id", "new"}}}});
        answer(kRemove, 200, {{"removed", true}});
        store.setOnChanged([this] { ++onChangedCalls; });
    }
    // Counts the reads that reached the backend, whether or not they were answered well.
    int loads() const { return int(requestsTo(kGet).size()); }
    QList<QJsonObject> bodies(const std::string& path) const {
        QList<QJsonObject> list;
        for (const auto& request : requestsTo(path))
            list.append(bodyOf(request));
        return list;
    }
    // Answers the n-th request (1-based) to `path` with `status` and `body`,
    // the others as before.
    void failNth(const std::string& path, int n, int status, const QJsonObject& body,
                 const QJsonObject& otherwise) {
        // The counter starts at zero when failNth is called, so requests sent earlier don't count
        // towards n. It is held by pointer because the lambda captures by value and could not
        // change a plain int; the mutex guards it should handler calls overlap.
        auto count = std::make_shared<int>(0);
        auto mutex = std::make_shared<std::mutex>();
        const std::string failing = JsonWriter::encode(body).toStdString();
        const std::string ok = JsonWriter::encode(otherwise).toStdString();
        backend.on("POST", path, [=](const FakeBackend::Request&) {
            std::lock_guard lock(*mutex);
            ++*count;
            // Only the n-th request fails. With n = 2, requests 1, 3, 4 and so on get the good
            // answer, which lets a retry through.
            return *count == n ? FakeBackend::Response::json(status, failing)
                               : FakeBackend::Response::json(200, ok);
        });
    }
};

// Sent with status 200, this is a refusal: the call itself worked but the answer carries an error.
// A throw is provoked with status 500 instead.
const QJsonObject kRefused{{"error", "nope"}};

} // namespace

TEST(DayStructureStoreTest, LoadSortsBySortOrderKeepingTiesAndReportsEveryOutcome) {
    StoreWorld world;
    // The answer is out of order and has two slots at 2. Sorted it gives a(1), b1(2), b2(2), c(3),
    // and b1 stays before b2 as it was in the answer, so the sort has to be stable.
    world.answer(
        kGet, 200,
        structure({slotJson("c", 3), slotJson("a", 1), slotJson("b1", 2), slotJson("b2", 2)}));
    await(world.store.load());
    QStringList ids;
    for (const DayStructureSlot& slot : world.store.slots_())
        ids.append(slot.id);
    EXPECT_EQ(ids, (QStringList{"a", "b1", "b2", "c"}));
    EXPECT_TRUE(world.store.didLoad());
    EXPECT_FALSE(world.store.isLoading());
    EXPECT_FALSE(world.store.errorText());

    // Refused, undecodable (no slots) and failed reads keep the slots and say
    // so; an empty list empties them.
    struct Case {
        const char* what;
        int status;
        QJsonObject answer;
        bool failed;
        qsizetype slotsAfter;
    };
    // The 4 is the number of slots from the good load before, which a failed read leaves in place.
    // An empty list is a valid answer and not an error, so it brings the count to 0.
    const QList<Case> cases{{"refused", 200, kRefused, true, 4},
                            {"no slots key", 200, QJsonObject{}, true, 4},
                            {"server error", 500, QJsonObject{}, true, 4},
                            {"empty list", 200, structure({}), false, 0}};
    for (const Case& c : cases) {
        // Each case gets its own world and one good load first; without that there would be no
        // slots to keep, and didLoad would not already be true.
        StoreWorld fresh;
        fresh.answer(
            kGet, 200,
            structure({slotJson("c", 3), slotJson("a", 1), slotJson("b1", 2), slotJson("b2", 2)}));
        await(fresh.store.load());
        fresh.answer(kGet, c.status, c.answer);
        await(fresh.store.load());
        EXPECT_TRUE(fresh.store.didLoad()) << c.what;
        EXPECT_EQ(fresh.store.slots_().size(), c.slotsAfter) << c.what;
        EXPECT_EQ(fresh.store.errorText(),
                  c.failed ? std::optional<QString>(DayStructureStore::errorMessage())
                           : std::nullopt)
            << c.what;
    }
}

// Runs each kind of change into a throw and into a refusal, and checks the message, the reload and
// the callback for each pair, since the three do not follow one common rule.
TEST(DayStructureStoreTest, EachChangeFailsWithItsMessageReloadAndCallback) {
    using Run = std::function<void(DayStructureStore&)>;
    struct Case {
        const char* what;
        std::string path;
        int failAt; // which request to that path fails
        bool thrown;
        Run run;
        std::optional<QString> errorText;
        int loads; // loads after the operation
        int onChanged;
    };
    const QString failed = DayStructureStore::errorMessage();
    const QString refused = DayStructureStore::refusedMessage();
    const Run typical = [](DayStructureStore& s) { await(s.startWithTypicalDay()); };
    // runMutation takes a callable that starts the operation, not a running task, and turns its
    // failure into the store's error text.
    const Run mutation = [](DayStructureStore& s) {
        DayStructureStore* store = &s;
        const DayStructureStore::Mutation op = [store] {
            return store->renameSlot(QStringLiteral("a"), QStringLiteral("Brunch"));
        };
        await(s.runMutation(op));
    };
    const Run remove = [](DayStructureStore& s) { await(s.removeSlots({"a", "b", "c"})); };
    // Puts c in front of a and b. All three positions change, so three requests would go out if
    // the first did not fail.
    const Run move = [](DayStructureStore& s) { await(s.moveSlots({2}, 0)); };
    // The last two columns are reloads and callbacks. A typical day reloads and calls back even
    // when it stops early, as some slots were already added: failing at 4 means three went
    // through. A single mutation that fails does neither. A removal or move reloads after both
    // failures, but calls back only after a refusal, not after a throw.
    const QList<Case> cases{
        {"typical day thrown", kUpdate, 2, true, typical, failed, 1, 1},
        {"typical day refused", kUpdate, 4, false, typical, refused, 1, 1},
        {"mutation thrown", kUpdate, 1, true, mutation, failed, 0, 0},
        {"mutation refused", kUpdate, 1, false, mutation, refused, 0, 0},
        {"removal thrown", kRemove, 2, true, remove, failed, 1, 0},
        {"removal refused", kRemove, 2, false, remove, refused, 1, 1},
        {"move thrown", kUpdate, 1, true, move, failed, 1, 0},
        {"move refused", kUpdate, 1, false, move, refused, 1, 1},
    };
    for (const Case& c : cases) {
        StoreWorld world;
        // The slots must be there before the change, because a move works on the loaded list. This
        // read is the 1 taken off the loads below.
        await(world.store.load());
        // Set after the load so that the count covers the operation alone. The good answer has to
        // fit the path, as a removal is confirmed by a different key than an update.
        world.failNth(c.path, c.failAt, c.thrown ? 500 : 200, c.thrown ? QJsonObject{} : kRefused,
                      c.path == kRemove ? QJsonObject{{"removed", true}}
                                        : QJsonObject{{"slot", QJsonObject{{"id", "x"}}}});
        c.run(world.store);
        EXPECT_EQ(world.store.errorText(), c.errorText) << c.what;
        EXPECT_EQ(world.loads() - 1, c.loads) << c.what;
        EXPECT_EQ(world.onChangedCalls, c.onChanged) << c.what;
        // A stop is a stop: nothing after the failing request is sent.
        EXPECT_EQ(int(world.requestsTo(c.path).size()), c.failAt) << c.what;
        EXPECT_FALSE(world.store.reorderBusy()) << c.what;
        EXPECT_FALSE(world.store.isLoading()) << c.what;
    }
}

TEST(DayStructureStoreTest, SuccessfulChangesReloadAndCallBack) {
    StoreWorld world;
    await(world.store.startWithTypicalDay());
    const QList<QJsonObject> sent = world.bodies(kUpdate);
    ASSERT_EQ(sent.size(), 6);
    // Comparing the whole body also proves that a checkup carries no mealType key.
    EXPECT_EQ(sent[0], (QJsonObject{{"action", "add"},
                                    {"slotType", "checkup"},
                                    {"name", "Morning checkup"},
                                    {"usualTime", "07:00"}}));
    EXPECT_EQ(sent[1].value("mealType"), QJsonValue("breakfast"));
    EXPECT_EQ(sent[2].value("mealType"), QJsonValue("lunch"));
    EXPECT_FALSE(sent[3].contains("mealType")); // training
    EXPECT_EQ(sent[4].value("mealType"), QJsonValue("dinner"));
    // Nothing was loaded beforehand, so this one read is the reload after the six additions.
    EXPECT_EQ(world.loads(), 1);
    EXPECT_EQ(world.onChangedCalls, 1);

    await(world.store.removeSlots({"a", "b"}));
    // One request goes out for each slot, in the order given, but the callback comes once for the
    // whole removal.
    EXPECT_EQ(world.bodies(kRemove), (QList<QJsonObject>{{{"slotId", "a"}}, {{"slotId", "b"}}}));
    EXPECT_EQ(world.onChangedCalls, 2);
    await(world.store.removeSlots({}));
    // Still the two reads from before: one after the typical day, one after the removal of a and
    // b.
    EXPECT_EQ(world.loads(), 2); // an empty removal does nothing at all
}

// Calls the sending operations directly and compares whole bodies, so a key too many fails as
// surely as one missing. An optional value that isn't given must leave its key out altogether.
TEST(DayStructureStoreTest, UpdateBodiesCarryExactlyTheKeysOfTheirAction) {
    StoreWorld world;
    DayStructureStore& store = world.store;
    await(store.load());
    await(store.addSlot("meal", "Lunch", "12:00", "lunch"));
    await(store.addSlot("checkup", "Morning checkup", std::nullopt, std::nullopt));
    // No loaded slot has the id s1. The rename and the time changes send the id as given, without
    // looking it up in the list.
    await(store.renameSlot("s1", "Brunch"));
    await(store.changeSlotTime("s1", "07:30", std::nullopt));
    await(store.changeSlotTime("s1", "09:00", QStringLiteral("WED")));
    // The target is a gap in the list as it stands before the move, so 3 means behind the last of
    // three slots.
    await(store.moveSlots({0}, 3)); // a, b, c -> b, c, a
    const QList<QJsonObject> sent = world.bodies(kUpdate);
    // Five single requests and three from the move, where b goes from 1 to 0, c from 2 to 1 and a
    // from 0 to 2.
    ASSERT_EQ(sent.size(), 8);
    EXPECT_EQ(sent[0], (QJsonObject{{"action", "add"},
                                    {"slotType", "meal"},
                                    {"name", "Lunch"},
                                    {"usualTime", "12:00"},
                                    {"mealType", "lunch"}}));
    EXPECT_EQ(
        sent[1],
        (QJsonObject{{"action", "add"}, {"slotType", "checkup"}, {"name", "Morning checkup"}}));
    EXPECT_EQ(sent[2], (QJsonObject{{"action", "rename"}, {"slotId", "s1"}, {"name", "Brunch"}}));
    EXPECT_EQ(sent[3],
              (QJsonObject{{"action", "changeTime"}, {"slotId", "s1"}, {"usualTime", "07:30"}}));
    // With a weekday the new time is sent for that day; without one, as in the body before, the
    // key is absent.
    EXPECT_EQ(sent[4], (QJsonObject{{"action", "changeTime"},
                                    {"slotId", "s1"},
                                    {"usualTime", "09:00"},
                                    {"weekday", "WED"}}));
    EXPECT_EQ(sent[5], (QJsonObject{{"action", "reorder"}, {"slotId", "b"}, {"sortOrder", 0}}));
    EXPECT_EQ(sent[7], (QJsonObject{{"action", "reorder"}, {"slotId", "a"}, {"sortOrder", 2}}));
}

TEST(DayStructureStoreTest, MovesSendOnlyChangedPositionsAndOneAtATime) {
    {
        // 10/20/30: every slot differs from its new index, so all three go,
        // in position order, with 0, 1 and 2.
        StoreWorld world;
        world.answer(kGet, 200,
                     structure({slotJson("a", 10), slotJson("b", 20), slotJson("c", 30)}));
        await(world.store.load());
        // Takes the slot at index 2 to the front, giving c, a, b.
        await(world.store.moveSlots({2}, 0));
        const QList<QJsonObject> sent = world.bodies(kUpdate);
        ASSERT_EQ(sent.size(), 3);
        EXPECT_EQ(sent[0].value("slotId"), QJsonValue("c"));
        EXPECT_EQ(sent[0].value("sortOrder"), QJsonValue(0));
        EXPECT_EQ(sent[1].value("slotId"), QJsonValue("a"));
        EXPECT_EQ(sent[1].value("sortOrder"), QJsonValue(1));
        EXPECT_EQ(sent[2].value("slotId"), QJsonValue("b"));
        EXPECT_EQ(sent[2].value("sortOrder"), QJsonValue(2));
    }
    {
        // Dropped back where it was: nothing to send, but a reload and the
        // callback all the same.
        StoreWorld world;
        await(world.store.load());
        // The gap before b is where b already is. The order stays a, b, c, and the stored
        // positions 0, 1, 2 already match the indexes, so no slot differs.
        await(world.store.moveSlots({1}, 1));
        EXPECT_TRUE(world.requestsTo(kUpdate).empty());
        // One read by the test and one by the move.
        EXPECT_EQ(world.loads(), 2);
        EXPECT_EQ(world.onChangedCalls, 1);
        EXPECT_FALSE(world.store.reorderBusy());
    }
    {
        // A second move while the first is still sending is dropped; the
        // list shows the first move at once.
        StoreWorld world;
        await(world.store.load());
        auto gate = std::make_shared<Gate>();
        // Holds the first request of the move back, so that the move is still running when the
        // second one is tried.
        world.backend.on("POST", kUpdate, [gate](const FakeBackend::Request&) {
            gate->wait();
            return FakeBackend::Response::json(200, "{}");
        });
        // Not awaited: the busy flag and the new order must be in place as soon as the call
        // returns, before the backend has answered.
        OwnedTask first = world.store.moveSlots({2}, 0);
        EXPECT_TRUE(world.store.reorderBusy());
        EXPECT_EQ(world.store.slots_()[0].id, QStringLiteral("c"));
        // This returns although the gate is still closed, so the dropped move neither queues
        // behind the first nor waits for it. Had it been accepted, c would have gone from the
        // front to the end.
        await(world.store.moveSlots({0}, 3));
        EXPECT_EQ(world.store.slots_()[0].id, QStringLiteral("c"));
        gate->open();
        await(std::move(first));
        // All three come from the first move, which shifted every slot: c to 0, a to 1 and b to 2.
        EXPECT_EQ(world.requestsTo(kUpdate).size(), 3u);
        EXPECT_FALSE(world.store.reorderBusy());
    }
}

TEST(DayStructureStoreTest, PersistDraftsReportsProgressGoesOnAfterARefusalAndStopsOnAThrow) {
    // The three drafts differ in what decides the meal type: a known meal with spaces around its
    // name, a meal with an unknown name, and a known meal name on a slot that isn't a meal.
    const QList<ProposedSlot> drafts{ProposedSlot::make("meal", "  Lunch  ", std::nullopt),
                                     ProposedSlot::make("meal", "Brunch", QStringLiteral("10:30")),
                                     ProposedSlot::make("training", "Lunch", std::nullopt)};
    {
        // The first already saved: progress (1, 3), (2, 3), (3, 3), a reload
        // and the callback.
        StoreWorld world;
        QList<std::pair<int, int>> progress;
        // The set names the drafts saved earlier. They are skipped but count as done, which is why
        // progress starts at 1 of 3, and they are in the returned set too, which therefore holds
        // three.
        const auto result = await(world.store.persistDrafts(drafts, {drafts[0].localId},
                                                            [&progress](int done, int total) {
                                                                progress.append({done, total});
                                                            }));
        EXPECT_EQ(progress, (QList<std::pair<int, int>>{{1, 3}, {2, 3}, {3, 3}}));
        EXPECT_EQ(result.saved.size(), 3);
        EXPECT_TRUE(result.failed.isEmpty());
        EXPECT_FALSE(result.hardError);
        EXPECT_EQ(world.loads(), 1);
        EXPECT_EQ(world.onChangedCalls, 1);
        const QList<QJsonObject> sent = world.bodies(kUpdate);
        ASSERT_EQ(sent.size(), 2);
        // "Brunch" is no known meal: no mealType key. A training slot named
        // Lunch sends none either.
        EXPECT_FALSE(sent[0].contains("mealType"));
        // The first draft was skipped, so the first body sent is Brunch, the only draft with a
        // time.
        EXPECT_EQ(sent[0].value("usualTime"), QJsonValue("10:30"));
        EXPECT_EQ(sent[1].value("slotType"), QJsonValue("training"));
        EXPECT_FALSE(sent[1].contains("mealType"));
    }
    {
        // The second refused: the third still goes; no reload; a retry with
        // the returned set sends the second only.
        StoreWorld world;
        world.failNth(kUpdate, 2, 200, kRefused, {{"slot", QJsonObject{{"id", "x"}}}});
        const auto result = await(world.store.persistDrafts(drafts, {}, {}));
        EXPECT_EQ(result.failed, (QList<ProposedSlot>{drafts[1]}));
        EXPECT_EQ(result.saved, (QSet<QUuid>{drafts[0].localId, drafts[2].localId}));
        EXPECT_FALSE(result.hardError);
        // With a draft still unsaved the store neither reloads nor calls back; both wait for a run
        // that leaves nothing over.
        EXPECT_EQ(world.loads(), 0);
        EXPECT_EQ(world.onChangedCalls, 0);
        const QList<QJsonObject> first = world.bodies(kUpdate);
        ASSERT_EQ(first.size(), 3);
        // The name goes out with its spaces, yet the meal type is found, so the lookup ignores
        // them while the sent name is left as it is.
        EXPECT_EQ(first[0].value("name"), QJsonValue("  Lunch  "));
        EXPECT_EQ(first[0].value("mealType"), QJsonValue("lunch"));

        // The returned set feeds straight into the next call. The request counter already stands
        // at 3, so this fourth request gets the good answer.
        const auto retry = await(world.store.persistDrafts(drafts, result.saved, {}));
        EXPECT_TRUE(retry.failed.isEmpty());
        const QList<QJsonObject> all = world.bodies(kUpdate);
        ASSERT_EQ(all.size(), 4);
        EXPECT_EQ(all[3].value("name"), QJsonValue("Brunch"));
        EXPECT_EQ(world.onChangedCalls, 1);
    }
    {
        // The first throws: stop at once with the hard error, nothing else sent.
        StoreWorld world;
        world.answer(kUpdate, 500, {});
        const auto result = await(world.store.persistDrafts(drafts, {}, {}));
        // Only the draft that threw is listed as failed; the two that were never sent are in
        // neither list. The error comes back in the result and the store's own error text stays
        // empty.
        EXPECT_EQ(result.failed, (QList<ProposedSlot>{drafts[0]}));
        EXPECT_TRUE(result.saved.isEmpty());
        EXPECT_EQ(result.hardError, DayStructureStore::hardSetupError());
        EXPECT_EQ(world.requestsTo(kUpdate).size(), 1u);
        EXPECT_EQ(world.loads(), 0);
        EXPECT_FALSE(world.store.errorText());
    }
}

// Destroys the store while its first draft is still unanswered. The task must then end by itself,
// without touching the progress or change callbacks again and without sending the second draft.
TEST(DayStructureStoreTest, AStoreGoneWhileADraftIsSentStopsWithoutReportingOrReloading) {
    DayScreenWorld world;
    world.answer(kGet, 200, structure({}));
    auto gate = std::make_shared<Gate>();
    // Opens the gate on every way out, including a failed ASSERT, so that a handler isn't left
    // waiting. It is declared after the world and the gate and so runs before either is destroyed.
    // In a normal run the gate is simply opened a second time.
    const std::unique_ptr<Gate, void (*)(Gate*)> release(gate.get(),
                                                         [](Gate* held) { held->open(); });
    world.backend.on("POST", kUpdate, [gate](const FakeBackend::Request&) {
        gate->wait();
        return FakeBackend::Response::json(200, R"({"slot":{"id":"new"}})");
    });
    auto store = std::make_unique<DayStructureStore>(&world.api);
    int changed = 0;
    store->setOnChanged([&changed] { ++changed; });
    QList<std::pair<int, int>> progress;
    const QList<ProposedSlot> drafts{ProposedSlot::make("meal", "Lunch", std::nullopt),
                                     ProposedSlot::make("meal", "Dinner", std::nullopt)};
    auto persist = store->persistDrafts(drafts, {}, [&progress](int done, int total) {
        progress.append({done, total});
    });
    // The store may go only once the request has reached the backend; otherwise the test would not
    // cover a draft that is already on its way.
    ASSERT_TRUE(waitUntil([&] { return world.requestsTo(kUpdate).size() == 1; }));
    store.reset();
    gate->open();
    // The awaiting side learns that the store is gone through this exception instead of a result.
    EXPECT_THROW(await(std::move(persist)), OwnedTaskDropped);
    // Only the report made before the first draft. A (1, 2) would mean that the task went on after
    // the answer came in.
    EXPECT_EQ(progress, (QList<std::pair<int, int>>{{0, 2}}));
    EXPECT_EQ(world.requestsTo(kUpdate).size(), 1u);
    EXPECT_TRUE(world.requestsTo(kGet).empty());
    EXPECT_EQ(changed, 0);
}

// Checks the sheet's own treatment of the typed text. Here the name is trimmed before it is sent,
// unlike the drafts above, which keep their spaces.
TEST(DayStructureStoreTest, TheAddSheetSendsATrimmedNameAndAKnownMealTypeOnly) {
    struct Case {
        QString type;
        QString typed;
        QJsonObject body;
    };
    const QList<Case> cases{
        {"meal",
         "  Lunch  ",
         {{"action", "add"}, {"slotType", "meal"}, {"name", "Lunch"}, {"mealType", "lunch"}}},
        {"meal", "Brunch", {{"action", "add"}, {"slotType", "meal"}, {"name", "Brunch"}}},
        {"training", "Lunch", {{"action", "add"}, {"slotType", "training"}, {"name", "Lunch"}}},
    };
    for (const Case& c : cases) {
        StoreWorld world;
        int added = 0;
        AddToMyDayModel sheet(
            &world.store, [&added] { ++added; }, {}, nullptr);
        bool dismissed = false;
        QObject::connect(&sheet, &AddToMyDayModel::dismissRequested,
                         [&dismissed] { dismissed = true; });
        sheet.setType(c.type);
        sheet.setName(c.typed);
        await(sheet.add());
        // Comparing against a list of one body also proves that a single request was sent.
        EXPECT_EQ(world.bodies(kUpdate), QList<QJsonObject>{c.body}) << c.typed.toStdString();
        EXPECT_EQ(added, 1);
        EXPECT_TRUE(dismissed);
        EXPECT_FALSE(sheet.busy());
    }
    // A refusal keeps the sheet open with the store's message.
    StoreWorld world;
    world.answer(kUpdate, 200, kRefused);
    AddToMyDayModel sheet(&world.store, {}, {}, nullptr);
    bool dismissed = false;
    QObject::connect(&sheet, &AddToMyDayModel::dismissRequested,
                     [&dismissed] { dismissed = true; });
    sheet.setName(QStringLiteral("Dinner"));
    // Switches the time on without choosing one, so the sheet's preset of 08:00 is what gets sent.
    sheet.setSetTime(true);
    await(sheet.add());
    EXPECT_FALSE(dismissed);
    EXPECT_FALSE(sheet.busy());
    EXPECT_EQ(world.store.errorText(), DayStructureStore::refusedMessage());
    EXPECT_EQ(world.bodies(kUpdate)[0].value("usualTime"), QJsonValue("08:00"));
}
