/*
 * Follows the ticks of a day's training from seeding to the requests they cause. appear() loads
 * the catalogue and ticks what the day holds, each change restarts a wait of 500 ms, and a save
 * then sends only the difference between the ticks and loggedIds. The saver runs one save at a
 * time, and close() skips the wait or queues behind the save in progress. The last tests cover
 * lifetime: a released picker finishes its save and then deletes itself, even if the stores it was
 * given are already gone.
 */
#include "health/TrainingPickerModel.h"

#include "day/DayScreenWorld.h"
#include "health/HealthScreens.h"
#include "platform/Haptics.h"
#include "support/Await.h"
#include "support/Gate.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

// The day's training ticks: seeding from the day, the half-second wait, the
// save on close, and one save at a time, over the fake backend and a manual
// clock.

namespace {

struct PickerWorld : DayScreenWorld {
    PickerWorld() {
        answer("/api/tools/list-training-types", 200,
               {{"types", QJsonArray{QJsonObject{{"id", "run"}, {"name", "running"}},
                                     QJsonObject{{"id", "yoga"}, {"name", "Yoga"}},
                                     QJsonObject{{"id", "swim"}, {"name", "Swim"}}}}});
        answer("/api/tools/log-training", 200,
               {{"sessions", QJsonArray{QJsonObject{{"id", "new1"}, {"type", "Yoga"}}}}});
        answer("/api/tools/delete-training", 200, {{"ok", true}});
        // The day says "Running" and the catalogue "running", so each test that seeds from this
        // day also relies on matching without regard to case.
        QJsonObject day = DayJson::day(today());
        day.insert("training", QJsonArray{QJsonObject{{"type", "Running"}, {"id", "r1"}}});
        show(day);
    }

    // Logging and deleting both count, so zero means that nothing was changed on the backend in
    // either direction.
    std::size_t saves() const {
        return requestsTo("/api/tools/log-training").size() +
               requestsTo("/api/tools/delete-training").size();
    }
};

QSet<QString> ids(std::initializer_list<const char*> list) {
    QSet<QString> set;
    for (const char* id : list)
        set.insert(QString::fromLatin1(id));
    return set;
}

} // namespace

TEST(TrainingPickerModelTest, OpeningTicksWhatTheDayHoldsAndItsSaveSendsNothing) {
    PickerWorld world;
    TrainingPickerModel picker(&world.api, &world.clock, &world.scheduler, &world.dayState,
                               world.today());
    QSignalSpy saved(&picker, &TrainingPickerModel::saved);
    await(picker.appear());
    // "Running" logged, "running" in the catalogue: ticked.
    EXPECT_EQ(picker.selectedIds(), ids({"run"}));
    // Keys are lower-cased type names, and each value lists the ids of that type's sessions on the
    // day.
    EXPECT_EQ(picker.loggedIds(), (LoggedTrainingMap{{"running", {"r1"}}}));
    // Seeding the ticks queues a save like any other change. When it runs it finds no difference
    // from the day, so it sends no request and emits no saved signal.
    EXPECT_TRUE(picker.saver().hasWaitingSave());
    world.scheduler.advance(500);
    EXPECT_TRUE(waitUntil([&] { return picker.saver().isIdle(); }));
    EXPECT_EQ(world.saves(), 0u);
    EXPECT_EQ(saved.count(), 0);

    // A second appearance neither reloads nor reseeds.
    picker.setSelectedIds({});
    await(picker.appear());
    EXPECT_TRUE(picker.selectedIds().isEmpty());
    EXPECT_EQ(world.requestsTo("/api/tools/list-training-types").size(), 1u);
}

TEST(TrainingPickerModelTest, ABurstOfTapsIsSavedOnceHalfASecondAfterTheLast) {
    PickerWorld world;
    TrainingPickerModel picker(&world.api, &world.clock, &world.scheduler, &world.dayState,
                               world.today());
    QSignalSpy saved(&picker, &TrainingPickerModel::saved);
    await(picker.appear());
    // Lets the save queued by appear() run out first, so that the burst below is timed and counted
    // by itself.
    world.scheduler.advance(500);
    EXPECT_TRUE(waitUntil([&] { return picker.saver().isIdle(); }));

    // The haptics record is static and outlives a single picker, so it is emptied before the part
    // that checks it.
    Haptics::clearRecorded();
    picker.setSelectedIds(ids({"run", "yoga"}));
    world.scheduler.advance(200);
    picker.setSelectedIds(ids({"run"}));
    world.scheduler.advance(200);
    picker.setSelectedIds(ids({"run", "yoga"}));
    world.scheduler.advance(499);
    EXPECT_EQ(world.saves(), 0u);
    // Changes at 0, 200 and 400 ms put the save at 900 ms; this is the last millisecond of that
    // wait.
    world.scheduler.advance(1);
    EXPECT_TRUE(waitUntil([&] { return saved.count() == 1; }));
    EXPECT_TRUE(waitUntil([&] { return picker.saver().isIdle(); }));
    EXPECT_EQ(world.saves(), 1u);
    // The session id from the backend's answer is stored under "yoga" beside the day's own r1.
    EXPECT_EQ(picker.loggedIds(), (LoggedTrainingMap{{"running", {"r1"}}, {"yoga", {"new1"}}}));
    // One light impact is recorded for the whole burst, not one for each of the three changes.
    EXPECT_EQ(Haptics::recorded(), QStringList{"impact.light"});

    // Ticking and unticking within the wait sends nothing.
    picker.setSelectedIds(ids({"run", "yoga", "swim"}));
    picker.setSelectedIds(ids({"run", "yoga"}));
    world.scheduler.advance(500);
    EXPECT_TRUE(waitUntil([&] { return picker.saver().isIdle(); }));
    EXPECT_EQ(world.saves(), 1u);
}

TEST(TrainingPickerModelTest, ClosingSavesAtOnceOrRightAfterTheRunningSave) {
    PickerWorld world;
    auto logAnswer = std::make_shared<Gate>();
    const std::unique_ptr<Gate, void (*)(Gate*)> release(logAnswer.get(),
                                                         [](Gate* gate) { gate->open(); });
    // The handler blocks at the gate while the test carries on, so the two run on different
    // threads and the counter has to be atomic. Sharing it by pointer keeps it alive as long as
    // the handler.
    auto logs = std::make_shared<std::atomic<int>>(0);
    world.backend.on(
        "POST", "/api/tools/log-training", [logs, logAnswer](const FakeBackend::Request& request) {
            // Only the first request is held back. The count rises before the wait, so a count of
            // 1 tells the test that the request has arrived and is being held.
            if (++*logs == 1)
                logAnswer->wait();
            const QJsonObject body = QJsonDocument::fromJson(request.bodyBytes()).object();
            QJsonArray sessions;
            // Echoes each type that was sent with an id made from its name, so Yoga becomes
            // "id-Yoga". The final loggedIds then show that each answer was stored under the right
            // type.
            for (const QJsonValue& session : body["sessions"].toArray())
                sessions.append(QJsonObject{{"id", "id-" + session["type"].toString()},
                                            {"type", session["type"]}});
            return FakeBackend::Response::json(
                200, QJsonDocument(QJsonObject{{"sessions", sessions}}).toJson().toStdString());
        });
    TrainingPickerModel picker(&world.api, &world.clock, &world.scheduler, &world.dayState,
                               world.today());
    QSignalSpy saved(&picker, &TrainingPickerModel::saved);
    await(picker.appear());

    // Close during the wait: saved now; the waiting save never runs.
    picker.setSelectedIds(ids({"run", "yoga"}));
    world.scheduler.advance(200);
    picker.close();
    EXPECT_FALSE(picker.saver().hasWaitingSave());
    EXPECT_TRUE(waitUntil([&] { return *logs == 1; }));
    EXPECT_TRUE(picker.saver().isSaving());

    // A tick and a close while that save waits on the network: one more save,
    // after it, on the ticks then current; Yoga is not logged twice.
    picker.setSelectedIds(ids({"run", "yoga", "swim"}));
    picker.close();
    world.scheduler.advance(500);
    // Neither the second close() nor the full 500 ms may start a request while the first is
    // unanswered.
    EXPECT_EQ(*logs, 1);
    logAnswer->open();
    EXPECT_TRUE(waitUntil([&] { return picker.saver().isIdle(); }));
    EXPECT_EQ(*logs, 2);
    const auto sent = world.requestsTo("/api/tools/log-training");
    ASSERT_EQ(sent.size(), 2u);
    // The second save works out its difference after the first answer has put yoga into loggedIds,
    // so Swim is all that is left to send.
    EXPECT_EQ(DayScreenWorld::bodyOf(sent[1])["sessions"].toArray(),
              (QJsonArray{QJsonObject{{"type", "Swim"}}}));
    EXPECT_EQ(saved.count(), 2);
    EXPECT_EQ(
        picker.loggedIds(),
        (LoggedTrainingMap{{"running", {"r1"}}, {"yoga", {"id-Yoga"}}, {"swim", {"id-Swim"}}}));
}

TEST(TrainingPickerModelTest, AnAddedTypeIsListedTickedAndLogged) {
    PickerWorld world;
    TrainingPickerModel picker(&world.api, &world.clock, &world.scheduler, &world.dayState,
                               world.today());
    await(picker.appear());
    TrainingTypeItem rowing;
    rowing.id = "row";
    rowing.name = "Rowing";
    picker.addType(rowing);
    // The catalogue has three types, so the list must hold four after both calls. The repeated
    // call must not untick the type either.
    picker.addType(rowing); // listed once
    EXPECT_EQ(picker.types().size(), 4);
    EXPECT_TRUE(picker.selectedIds().contains("row"));
    world.scheduler.advance(500);
    EXPECT_TRUE(waitUntil([&] { return picker.saver().isIdle(); }));
    const auto sent = world.requestsTo("/api/tools/log-training");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(DayScreenWorld::bodyOf(sent[0])["sessions"].toArray(),
              (QJsonArray{QJsonObject{{"type", "Rowing"}}}));
}

TEST(TrainingPickerModelTest, AReleasedPickerFinishesItsSaveThenGoes) {
    PickerWorld world;
    // A raw pointer, because the picker deletes itself after release(); a unique_ptr here would
    // delete it twice.
    auto* picker = new TrainingPickerModel(&world.api, &world.clock, &world.scheduler,
                                           &world.dayState, world.today());
    QPointer<TrainingPickerModel> alive(picker);
    int saved = 0;
    QObject::connect(picker, &TrainingPickerModel::saved, [&] { ++saved; });
    await(picker->appear());
    picker->setSelectedIds(ids({"run", "swim"}));
    // Swim is ticked but not yet sent. The picker must stay alive through the 500 ms and the
    // request, emit saved once, and only then go.
    picker->release(); // the sheet was swiped away: the waiting save still runs
    world.scheduler.advance(500);
    EXPECT_TRUE(waitUntil([&] { return alive.isNull(); }));
    EXPECT_EQ(saved, 1);
    EXPECT_EQ(world.requestsTo("/api/tools/log-training").size(), 1u);
}

TEST(TrainingPickerModelTest, ASaveStillOnTheWireAtSignOutTouchesNothingThatWentWithTheShell) {
    PickerWorld world;
    // The handler uses this gate by reference, so the guard below opens it on every way out before
    // the gate itself is destroyed.
    Gate gate;
    world.backend.on("POST", "/api/tools/log-training", [&](const FakeBackend::Request&) {
        gate.wait();
        return FakeBackend::Response::json(200, R"({"sessions":[{"id":"new1","type":"Yoga"}]})");
    });
    const std::unique_ptr<Gate, void (*)(Gate*)> release(&gate, [](Gate* g) { g->open(); });
    // The picker gets a store of its own, not the world's dayState, so that the test can destroy
    // it in the middle of a save.
    auto store = std::make_unique<DayStateStore>(&world.api, &world.cache, &world.storeMutations);
    store->load(world.today());
    // Seeding reads the day from this store, so the load must be complete before the picker
    // appears.
    ASSERT_TRUE(waitUntil([&] { return store->state().has_value() && !store->isRefreshing(); }));
    // Stands for something the reload callback writes to. Living on the heap, it is really freed
    // by the reset below, so a late call would write to freed memory, which a memory checker can
    // report.
    auto shell = std::make_unique<int>(0);
    int* reloads = shell.get();
    HealthScreens screens(&world.api, &world.clock, &world.scheduler);
    TrainingPickerModel* picker = screens.makeTrainingPicker(
        store.get(), world.today(), [reloads] { ++*reloads; }, nullptr);
    QPointer<TrainingPickerModel> alive(picker);
    await(picker->appear());
    picker->setSelectedIds(ids({"run", "yoga"}));
    picker->close();
    // close() has started the save, but the request must have reached the backend before sign-out,
    // or the test would not cover a save on the wire.
    ASSERT_TRUE(waitUntil([&] { return !world.requestsTo("/api/tools/log-training").empty(); }));
    // Sign-out: the sheet goes, then the shell and its stores.
    picker->release();
    shell.reset();
    store.reset();
    // The answer arrives only now, with the shell and the store already destroyed. The picker
    // still has to finish and delete itself without using either.
    gate.open();
    EXPECT_TRUE(waitUntil([&] { return alive.isNull(); }));
    // Gives leftover queued work a chance to run while the world still exists, so a late callback
    // would surface within this test.
    DayScreenWorld::settle();
}
