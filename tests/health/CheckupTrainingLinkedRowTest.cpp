/*
 * Checks the linked training row in two settings: alone over fixed inputs, for its text and
 * accessibility strings, and inside a whole checkup form, for the path of a save. In the form,
 * ticks go from the row's model through a wait of 500 ms to the fake log-training endpoint, and
 * the result comes back to the row as a reloaded day. LinkedWorld scripts the backend and shows a
 * starting day before a test body runs. The wait passes only when a test advances the scheduler,
 * while network and widget results are polled with waitUntil.
 */
#include "health/views/CheckupTrainingLinkedRow.h"

#include "day/DayScreenWorld.h"
#include "day/views/CheckupFormSheet.h"
#include "health/CheckupFormModel.h"
#include "health/CheckupTrainingLinkedRowModel.h"
#include "health/views/TrainingTypeListSheet.h"
#include "support/Await.h"
#include "support/Gate.h"
#include "support/Snapshot.h"

#include <QAccessible>
#include <QDialog>
#include <QPointer>

#include <gtest/gtest.h>

// The row of a checkup field answered by logging training, inside the real
// form over the fake backend: what it shows, the list it opens, one save
// per burst of ticks, the reload after it, and a save that outlives the form.

namespace {

// Builds a day whose only checkup field is "run", linked to training. The link lists Yoga by name
// only, since its id list holds just "r".
QJsonObject linkedDay(const QString& date, const QJsonArray& training) {
    QJsonObject day = DayJson::day(date);
    QJsonObject run{{"key", "run"}, {"label", "Cardio"}, {"inputKind", "text"}, {"slot", "both"}};
    run.insert("trainingLink", QJsonObject{{"typeIds", QJsonArray{"r"}},
                                           {"typeNames", QJsonArray{"Running", "Yoga"}}});
    day.insert("checkupFieldDefs", QJsonObject{{"source", "sheet"}, {"fields", QJsonArray{run}}});
    day.insert("training", training);
    return day;
}

struct LinkedWorld : DayScreenWorld {
    LinkedWorld() {
        answer("/api/tools/log-checkup", 200, {{"localDate", today()}});
        answer("/api/tools/list-training-types", 200,
               {{"types", QJsonArray{QJsonObject{{"id", "r"}, {"name", "running"}},
                                     QJsonObject{{"id", "y"}, {"name", "Yoga"}}}}});
        answer("/api/tools/log-training", 200,
               {{"sessions", QJsonArray{QJsonObject{{"id", "t2"}, {"type", "Yoga"}}}}});
        // The day already holds a RUNNING session, so "r" starts out ticked and adding "y" leaves
        // exactly one type to log.
        show(linkedDay(today(), {QJsonObject{{"type", "RUNNING"}, {"id", "t1"}}}));
    }
    // The caller owns the returned sheet: one test wraps it in a unique_ptr, another deletes it by
    // hand. The model has its own lifetime and can outlast the sheet while a save is pending.
    CheckupFormSheet* sheet() {
        auto* model = new CheckupFormModel(&api, &clock, &scheduler, &dayState, today(),
                                           QStringLiteral("evening"), {});
        return new CheckupFormSheet({today(), QStringLiteral("evening"), {}, {}, std::nullopt},
                                    model);
    }
    // A row over plain inputs, for what it shows.
    static CheckupTrainingLinkedRow* row(LinkedWorld& world, std::optional<QString> loggedValue) {
        // The model keeps working with the world's api, clock and scheduler, so the world must
        // outlive the row. The tests ensure this by declaring the world first.
        auto* model = new CheckupTrainingLinkedRowModel(
            &world.api, &world.clock, &world.scheduler, world.today(),
            [loggedValue] {
                return CheckupTrainingLinkedRowModel::Inputs{"Cardio", {}, loggedValue};
            },
            [] { return QList<DayTrainingEntry>(); }, {});
        auto* row = new CheckupTrainingLinkedRow(model);
        // The row's constructor needs the model, so the model is made first and parented
        // afterwards. From then on deleting the row deletes the model too.
        model->setParent(row);
        return row;
    }
};

} // namespace

TEST(CheckupTrainingLinkedRowTest, ShowsTheLoggedValueOrThePlaceholder) {
    LinkedWorld world;
    struct Case {
        std::optional<QString> loggedValue;
        QString shown;
        bool placeholder;
        QString accessibleValue;
    };
    const Case cases[] = {
        {std::nullopt, "Not logged yet", true, "not logged yet"},
        {QString(""), "", false, ""}, // logged but empty is not "nothing logged"
        {QString("45 min"), "45 min", false, "45 min"},
    };
    for (const Case& c : cases) {
        // Each case gets its own row, destroyed at the end of the pass and so well before the
        // world.
        std::unique_ptr<CheckupTrainingLinkedRow> row(LinkedWorld::row(world, c.loggedValue));
        SCOPED_TRACE(c.shown.toStdString());
        EXPECT_EQ(row->valueText(), c.shown);
        EXPECT_EQ(row->showsPlaceholder(), c.placeholder);
        EXPECT_EQ(row->accessibleValue(), c.accessibleValue);
        EXPECT_EQ(row->accessibleName(), "Cardio, logged via training");
        EXPECT_EQ(row->accessibleDescription(), "Opens training logging");
        EXPECT_FALSE(row->showsSpinner());
    }
}

TEST(CheckupTrainingLinkedRowTest, ATapTicksTheDaysTypesAndABurstSavesOnceThenTheRowFollowsTheDay) {
    LinkedWorld world;
    auto gate = std::make_shared<Gate>();
    // Opens the gate on every way out, including an early return from a failed ASSERT, so that no
    // handler is left blocked while the world is torn down. The deleter only opens the gate; the
    // shared_ptr still owns it. Being declared after the world, this guard is destroyed before it.
    const std::unique_ptr<Gate, void (*)(Gate*)> release(gate.get(), [](Gate* g) { g->open(); });
    world.backend.on("POST", "/api/tools/log-training", [gate](const FakeBackend::Request&) {
        gate->wait();
        return FakeBackend::Response::json(200, R"({"sessions":[{"id":"t2","type":"Yoga"}]})");
    });
    std::unique_ptr<CheckupFormSheet> sheet(world.sheet());
    sheet->show();
    auto* row = sheet->findChild<CheckupTrainingLinkedRow*>("CheckupLinkedRow_run");
    ASSERT_NE(row, nullptr);
    // No value was typed for the field: the day's matching training stands in.
    EXPECT_EQ(row->valueText(), "RUNNING");

    row->click();
    ASSERT_TRUE(waitUntil([&] { return row->picker() != nullptr; }));
    // Its own list of training types, the whole catalogue (not only the
    // field's link), with the day's types ticked.
    EXPECT_NE(row->picker()->findChild<TrainingTypeListSheet*>(), nullptr);
    auto* model = sheet->model()->linkedRow("run");
    EXPECT_EQ(model->types().size(), 2);
    EXPECT_EQ(model->selectedIds(), QSet<QString>{"r"}); // "RUNNING" ticks "running"

    // Three changes at 0, 200 and 400 ms. Each one restarts the wait, so the save is due at 400 +
    // 500 = 900 ms: nothing may be sent at 899, and one request must follow at 900.
    model->setSelectedIds({"r", "y"});
    world.scheduler.advance(200);
    model->setSelectedIds({"r"});
    world.scheduler.advance(200);
    model->setSelectedIds({"r", "y"});
    world.scheduler.advance(499);
    world.settle();
    EXPECT_TRUE(world.requestsTo("/api/tools/log-training").empty());
    world.scheduler.advance(1);
    ASSERT_TRUE(waitUntil([&] { return !world.requestsTo("/api/tools/log-training").empty(); }));
    EXPECT_TRUE(row->showsSpinner());

    // The saved day comes back with the new training, and the row shows it.
    world.serve(linkedDay(world.today(), {QJsonObject{{"type", "RUNNING"}, {"id", "t1"}},
                                          QJsonObject{{"type", "Yoga"}, {"id", "t2"}}}));
    // The new day has to be served before the gate opens, because the reload can follow the answer
    // at once. In the other order it could fetch the old day and the text would stay "RUNNING".
    gate->open();
    EXPECT_TRUE(waitUntil([&] { return row->valueText() == "RUNNING, Yoga"; }));
    EXPECT_TRUE(waitUntil([&] { return !row->showsSpinner(); }));
    EXPECT_EQ(world.requestsTo("/api/tools/log-training").size(), 1u);
    // Only Yoga is sent, by its name and not its id. Running is still ticked but matches session
    // t1 when case is ignored, so it is not logged a second time.
    const QJsonArray expected{QJsonObject{{"type", "Yoga"}}};
    EXPECT_EQ(DayScreenWorld::bodyOf(world.requestsTo("/api/tools/log-training")[0])["sessions"],
              expected);
}

TEST(CheckupTrainingLinkedRowTest, AWaitingSaveOutlivesTheClosedForm) {
    LinkedWorld world;
    auto* sheet = world.sheet();
    sheet->show();
    auto* row = sheet->findChild<CheckupTrainingLinkedRow*>("CheckupLinkedRow_run");
    ASSERT_NE(row, nullptr);
    row->click();
    ASSERT_TRUE(waitUntil([&] { return row->picker() != nullptr; }));
    // A QPointer turns null when its object is destroyed, which lets the test watch the model
    // after the sheet is gone.
    const QPointer<CheckupFormModel> model(sheet->model());
    model->linkedRow("run")->setSelectedIds({"r", "y"});
    delete sheet;
    // The save has not run yet, so the model must still be alive here. Once 500 ms have passed it
    // sends its one request and then goes away by itself, which the null pointer below shows.
    ASSERT_FALSE(model.isNull());
    world.scheduler.advance(500);
    EXPECT_TRUE(waitUntil([&] { return model.isNull(); }));
    EXPECT_EQ(world.requestsTo("/api/tools/log-training").size(), 1u);
}

TEST(CheckupTrainingLinkedRowTest, Snapshots) {
    LinkedWorld world;
    // A factory is passed instead of a finished row, so the rendering helper controls when a row
    // is created.
    renderBoth("CheckupTrainingLinkedRow-logged", 420,
               [&] { return LinkedWorld::row(world, QString("Running, Yoga")); });
    renderBoth("CheckupTrainingLinkedRow-notLogged", 420,
               [&] { return LinkedWorld::row(world, std::nullopt); });
}
