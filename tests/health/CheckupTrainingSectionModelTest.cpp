/*
 * Drives the training section's model directly, with no widgets. The model reads the day's entries
 * through one callback and reports a finished save through another, which the world counts in
 * logged. Opening the picker loads the catalogue and seeds the ticks; later changes wait 500 ms on
 * the scheduler unless done() sends them sooner. Saves finish asynchronously, so the tests wait
 * for the saver to become idle before they count requests.
 */
#include "health/CheckupTrainingSectionModel.h"

#include "day/DayScreenWorld.h"
#include "support/Await.h"
#include "support/Gate.h"

#include <gtest/gtest.h>

// The checkup form's training block over the fake backend and a manual
// clock: ticking the day's types, one save per burst, Done, and a load
// during a save.

namespace {

struct SectionWorld : DayScreenWorld {
    // The two entries differ from the catalogue in different ways: "RUNNING" from "running" by
    // case alone, "Rowing " from "Rowing" by an extra blank.
    QList<DayTrainingEntry> training{{"RUNNING", {}, {}, {}, {}, {}, {}},
                                     {"Rowing ", {}, {}, {}, {}, {}, {}}};
    int logged = 0;

    SectionWorld() {
        answer("/api/tools/list-training-types", 200,
               {{"types", QJsonArray{QJsonObject{{"id", "run"}, {"name", "running"}},
                                     QJsonObject{{"id", "row"}, {"name", "Rowing"}},
                                     QJsonObject{{"id", "yoga"}, {"name", "Yoga"}}}}});
        answer("/api/tools/log-training", 200,
               {{"sessions", QJsonArray{QJsonObject{{"id", "new1"}, {"type", "Yoga"}}}}});
        answer("/api/tools/delete-training", 200, {{"ok", true}});
    }
    // Both callbacks capture the world, so a section must be destroyed before it. Declaring the
    // section after the world in each test gives that order.
    std::unique_ptr<CheckupTrainingSectionModel> section() {
        return std::make_unique<CheckupTrainingSectionModel>(
            &api, &clock, &scheduler, today(), [this] { return training; }, [this] { ++logged; });
    }
    // Counts log and delete requests together, so a save that sent one of each would count as two.
    std::size_t saves() const {
        return requestsTo("/api/tools/log-training").size() +
               requestsTo("/api/tools/delete-training").size();
    }
};

} // namespace

TEST(CheckupTrainingSectionModelTest, OpeningTicksTypesByNameIgnoringCaseOnly) {
    SectionWorld world;
    auto section = world.section();
    await(section->openPicker());
    // "RUNNING" ticks "running"; "Rowing " (a trailing blank) ticks nothing
    // but stays among the logged types.
    EXPECT_EQ(section->selectedIds(), QSet<QString>{"run"});
    // Logged types are keyed by the lower-cased name with blanks kept, so "Rowing " is found under
    // "rowing ".
    EXPECT_TRUE(section->loggedIds().contains("rowing "));
    EXPECT_FALSE(section->busy());
    EXPECT_EQ(world.saves(), 0u);
}

TEST(CheckupTrainingSectionModelTest, ABurstSavesOnceAndDoneSavesAtOnce) {
    SectionWorld world;
    auto section = world.section();
    await(section->openPicker());
    section->setSelectedIds({"run", "yoga"});
    world.scheduler.advance(200);
    section->setSelectedIds({"run"});
    world.scheduler.advance(200);
    section->setSelectedIds({"run", "yoga"});
    // The last change came at 400 ms, so this reaches 899 ms, one short of the due time. Counting
    // from the first change instead would have saved at 500.
    world.scheduler.advance(499);
    world.settle();
    EXPECT_EQ(world.saves(), 0u);
    world.scheduler.advance(1);
    // Both conditions are needed: the callback shows that the save succeeded, and idleness that no
    // further save is running or waiting before requests are counted.
    EXPECT_TRUE(waitUntil([&] { return world.logged == 1 && section->saver().isIdle(); }));
    EXPECT_EQ(world.saves(), 1u);

    // Done cancels the wait and saves now.
    section->setSelectedIds({"run"});
    section->done();
    EXPECT_FALSE(section->saver().hasWaitingSave());
    EXPECT_TRUE(waitUntil([&] { return world.logged == 2 && section->saver().isIdle(); }));
}

TEST(CheckupTrainingSectionModelTest, ALoadDuringASaveStartsNoSecondSave) {
    SectionWorld world;
    auto gate = std::make_shared<Gate>();
    const std::unique_ptr<Gate, void (*)(Gate*)> release(gate.get(), [](Gate* g) { g->open(); });
    world.backend.on("POST", "/api/tools/log-training", [gate](const FakeBackend::Request&) {
        gate->wait();
        return FakeBackend::Response::json(200, R"({"sessions":[{"id":"new1","type":"Yoga"}]})");
    });
    auto section = world.section();
    await(section->openPicker());
    section->setSelectedIds({"run", "yoga"});
    section->done();
    EXPECT_TRUE(waitUntil([&] { return world.backend.requestCount() > 0 && section->isSaving(); }));
    // The second opening loads while the first save is held at the gate. The counts are read only
    // once the saver is idle, so a follow-up save caused by this load would show up as a second
    // request or callback.
    await(section->openPicker()); // "Edit" while the save is on the wire
    EXPECT_TRUE(section->isSaving());
    gate->open();
    EXPECT_TRUE(waitUntil([&] { return section->saver().isIdle(); }));
    EXPECT_EQ(world.saves(), 1u);
    EXPECT_EQ(world.logged, 1);
}
