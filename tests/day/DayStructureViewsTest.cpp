/*
 * Builds the real widgets over a fake backend, a settable clock and a scheduler moved by hand,
 * then clicks through them and checks both the screen and the requests sent. The day screen's card
 * leads to the set-up sheet or is put off for the day, the sheet saves its drafts, and the editor
 * removes, restores and retimes slots. Loads and saves finish later than the click that starts
 * them, so the tests wait for a visible result, such as a row count, before going on. The last
 * test only brings views into a given state and renders them.
 */
#include "app/state/AppDayScreenHost.h"
#include "app/state/AppStore.h"
#include "day/DayScreenWorld.h"
#include "day/DayStructureSetupDismissals.h"
#include "day/views/AddToMyDaySheet.h"
#include "day/views/DayBodyView.h"
#include "day/views/DayScreensSetup.h"
#include "day/views/DayStructureSetupCard.h"
#include "day/views/DayStructureSetupSheet.h"
#include "day/views/DraftSlotRow.h"
#include "day/views/FirstRunStarterView.h"
#include "day/views/MyDayEditorSheet.h"
#include "day/views/SlotRowView.h"
#include "day/views/StructureRowChrome.h"
#include "day/views/WeekdayStripView.h"
#include "health/ManageTrainingTypesModel.h"
#include "support/Await.h"
#include "support/Gate.h"
#include "support/Snapshot.h"
#include "ui/ModalPrimaryButtonStyle.h"
#include "ui/PulseLabel.h"

#include <QCloseEvent>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTimeEdit>
#include <QVBoxLayout>

#include <gtest/gtest.h>

// The day-structure views: the card on the day screen, the set-up sheet, the
// add sheet and the "My day" editor, driven as a user would, and pictured in
// both colour schemes.

namespace {

const std::string kGet = "/api/tools/get-day-structure";
const std::string kUpdate = "/api/tools/update-day-slot";
const std::string kRemove = "/api/tools/remove-day-slot";

// Three entries in three different meals, from which the set-up sheet makes the three draft rows
// that the tests wait for.
QJsonObject planDay(const QString& date) {
    return DayJson::day(date, {},
                        {DayJson::entry("e1", QStringLiteral("breakfast"), 50, false, "Oats", 380),
                         DayJson::entry("e2", QStringLiteral("lunch"), 150, false, "Soup", 60),
                         DayJson::entry("e3", QStringLiteral("dinner"), 200, false, "Rice", 130)});
}

// Five slots already in order. Only breakfast has a weekday override, 09:30 on Saturday instead of
// 08:00, which is what lets a test tell the weekday view from the usual one.
QJsonObject structure() {
    const auto slot = [](const char* id, const char* type, const char* name, const char* time,
                         int order, QJsonArray overrides = {}) {
        return QJsonObject{{"id", id},           {"slotType", type},
                           {"name", name},       {"usualTime", time},
                           {"sortOrder", order}, {"weekdayOverrides", overrides}};
    };
    return {{"slots",
             QJsonArray{slot("m", "checkup", "Morning checkup", "07:00", 0),
                        slot("b", "meal", "Breakfast", "08:00", 1,
                             QJsonArray{QJsonObject{
                                 {"weekday", "SAT"}, {"usualTime", "09:30"}, {"hidden", false}}}),
                        slot("l", "meal", "Lunch", "13:00", 2),
                        slot("t", "training", "Training", "18:00", 3),
                        slot("d", "meal", "Dinner", "19:30", 4)}}};
}

struct ViewWorld : DayScreenWorld {
    AppStore app{today()};
    int changes = 0;

    ViewWorld() {
        answer(kGet, 200, structure());
        answer(kUpdate, 200, {{"slot", QJsonObject{{"id", "x"}}}});
        answer(kRemove, 200, {{"removed", true}});
        answer("/api/tools/list-training-types", 200, {{"types", QJsonArray{}}});
    }
    // The caller owns the returned widget. Its change callback holds this world by pointer, so the
    // editor has to be destroyed first. The inputs are passed without a move because both models
    // are built from them.
    MyDayEditorSheet* editor() {
        MyDayEditorModel::Inputs inputs;
        inputs.onStructureChanged = [this] { ++changes; };
        inputs.hasPlan = true;
        inputs.onSetupFromPlan = [] {};
        return new MyDayEditorSheet(
            std::make_unique<MyDayEditorModel>(&api, &scheduler, inputs, nullptr, &clock),
            new ManageTrainingTypesModel(&api, &clock, inputs.sheetConnected,
                                         inputs.onStructureChanged));
    }
};

// Loading starts with appeared(), which is called here directly, and the picture has to wait until
// the store has its slots. The cast is unchecked, so this may be used with an editor only.
void waitForEditor(QWidget* widget) {
    auto* sheet = static_cast<MyDayEditorSheet*>(widget);
    sheet->model().appeared();
    waitUntil([sheet] { return sheet->model().store().didLoad(); });
}

} // namespace

TEST(DayStructureViewsTest, TheDayScreenInvitesToSetUpTheDayAndNotNowHidesItForTheDay) {
    ViewWorld world;
    world.show(planDay(world.today()));
    std::unique_ptr<DayBodyView> body(makeDayBodyView(
        new AppDayScreenHost(&world.app, nullptr), &world.dayState, nullptr, false,
        DayScreens({&world.api, &world.clock, &world.defaults, &world.scheduler, {}, {}, {}})));
    // Brings the view up to date at once, so that mainCard() can be read on the next line without
    // waiting.
    body->applyNow();
    auto* card = qobject_cast<DayStructureSetupCard*>(body->mainCard());
    ASSERT_TRUE(card);
    // Opening the sheet only sets a flag in the app state. The card stays where it is, so its
    // second button can still be clicked below.
    card->findChild<QAbstractButton*>(QStringLiteral("setUpMyDay"))->click();
    EXPECT_TRUE(world.app.daySetupSheetOpen());

    card->findChild<QPushButton*>(QStringLiteral("notNow"))->click();
    // The click records the choice; the card gives way when the view is applied again.
    body->applyNow();
    EXPECT_FALSE(qobject_cast<DayStructureSetupCard*>(body->mainCard()));
    // The choice is kept in the defaults under today's date, and the second view below is built on
    // the same defaults, so it finds it there.
    EXPECT_TRUE(DayStructureSetupDismissals::load(world.defaults, world.clock.now())
                    .contains(world.today()));
    // A new day screen remembers the choice for today.
    std::unique_ptr<DayBodyView> again(makeDayBodyView(
        new AppDayScreenHost(&world.app, nullptr), &world.dayState, nullptr, false,
        DayScreens({&world.api, &world.clock, &world.defaults, &world.scheduler, {}, {}, {}})));
    again->applyNow();
    EXPECT_FALSE(qobject_cast<DayStructureSetupCard*>(again->mainCard()));
}

TEST(DayStructureViewsTest, TheSetUpSheetSavesTheDraftsAndClosesAndRefusesToCloseWhileSaving) {
    ViewWorld world;
    world.show(planDay(world.today()));
    const DayScreens screens({&world.api, &world.clock, nullptr, nullptr, {}, {}, {}});
    auto* sheet = new DayStructureSetupSheet(
        screens.daySetup(&world.dayState, [&world] { ++world.changes; }), screens);
    // The guarded pointer turns null when the dialog is deleted, and that is how the end of the
    // test notices that it closed by itself.
    QPointer<QDialog> dialog = StructureRowChrome::present(nullptr, sheet, {420, 640});
    // The drafts are derived after the sheet is shown, so the rows have to be awaited before the
    // button can be expected to work.
    ASSERT_TRUE(waitUntil([sheet] { return sheet->list()->count() == 3; }));
    EXPECT_TRUE(sheet->primaryButton()->isEnabled());

    auto gate = std::make_shared<Gate>();
    // Holds the first slot's answer back, so that the locked state of the sheet can be checked for
    // as long as needed.
    world.backend.on("POST", kUpdate, [gate](const FakeBackend::Request&) {
        gate->wait();
        return FakeBackend::Response::json(200, R"({"slot":{"id":"x"}})");
    });
    sheet->primaryButton()->click();
    ASSERT_TRUE(sheet->model().persisting());
    EXPECT_FALSE(sheet->cancelButton()->isEnabled());
    EXPECT_FALSE(sheet->addButton()->isEnabled());
    dialog->close(); // refused while the slots are being made
    EXPECT_TRUE(dialog->isVisible());
    // The widgets inside the rows must be locked too, not only the sheet's buttons; otherwise a
    // draft could change while it is being sent.
    auto* row = qobject_cast<DraftSlotRow*>(sheet->list()->itemWidget(sheet->list()->item(0)));
    ASSERT_TRUE(row);
    EXPECT_FALSE(row->timeChip()->isEnabled());
    gate->open();
    // Once the dialog is gone the sheet must not be touched either, so the checks after this read
    // only the world.
    ASSERT_TRUE(waitUntil([&dialog] { return !dialog; }));
    EXPECT_EQ(world.requestsTo(kUpdate).size(), 3u);
    EXPECT_EQ(world.changes, 1);
}

// Follows a removal that is shown at once but not sent until the time to undo has passed, then a
// change of time for one weekday, and last the way editing closes an open time panel.
TEST(DayStructureViewsTest, TheEditorRemovesARowBehindAToastThatUndoes) {
    ViewWorld world;
    std::unique_ptr<MyDayEditorSheet> sheet(world.editor());
    sheet->show();
    ASSERT_TRUE(waitUntil([&] { return sheet->list()->count() == 5; }));
    // Page 2 of the main area is the one with the slot list, shown once the slots are loaded.
    EXPECT_EQ(sheet->mainArea()->currentIndex(), 2);
    sheet->row(QStringLiteral("l"))->model().removeRequested();
    // The row leaves the list while the request is still being held back for the toast.
    ASSERT_TRUE(waitUntil([&] { return sheet->list()->count() == 4; }));
    EXPECT_TRUE(sheet->toastLabel()->isVisibleTo(sheet.get()));
    EXPECT_EQ(sheet->toastLabel()->text(), QStringLiteral("Removed Lunch"));
    sheet->undoButton()->click();
    // Undo puts the row back at once, with no reload to wait for.
    EXPECT_EQ(sheet->list()->count(), 5);
    // The toast fades out before it is hidden.
    EXPECT_TRUE(waitUntil([&] { return !sheet->toastLabel()->isVisibleTo(sheet.get()); }));
    // Moves the scheduler on by 6000 after the undo. A removal still pending would be sent by
    // then, so no request means that the undo cancelled it.
    world.scheduler.advance(6000);
    EXPECT_TRUE(world.requestsTo(kRemove).empty());

    // A weekday shows its own times and saves for that day only.
    sheet->strip()->button(QStringLiteral("SAT"))->click();
    SlotRowView* breakfast = sheet->row(QStringLiteral("b"));
    // The Saturday override, not the usual 08:00.
    EXPECT_EQ(breakfast->timeButton()->text(), QStringLiteral("09:30"));
    breakfast->timeButton()->click();
    EXPECT_EQ(breakfast->appliesLabel()->text(), QStringLiteral("Applies to Saturday only"));
    // Setting the picker sends nothing by itself; the click on the next line does. As Saturday is
    // selected, the body carries the weekday and the usual time stays as it is.
    breakfast->picker()->setTime(QTime(10, 15));
    breakfast->setTimeButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !world.requestsTo(kUpdate).empty(); }));
    EXPECT_EQ(DayScreenWorld::bodyOf(world.requestsTo(kUpdate)[0]),
              (QJsonObject{{"action", "changeTime"},
                           {"slotId", "b"},
                           {"usualTime", "10:15"},
                           {"weekday", "SAT"}}));

    // The time editor is a field of the sheet's own look, and "Done" at the
    // end of editing closes one left open.
    SlotRowView* dinner = sheet->row(QStringLiteral("d"));
    EXPECT_EQ(dinner->picker()->buttonSymbols(), QAbstractSpinBox::NoButtons);
    // The same button starts and ends editing, and its text tells which of the two the next click
    // does.
    sheet->editButton()->click();
    ASSERT_EQ(sheet->editButton()->text(), QStringLiteral("Done"));
    dinner->timeButton()->click();
    ASSERT_TRUE(dinner->model().showsTimePanel());
    sheet->editButton()->click();
    EXPECT_FALSE(dinner->model().showsTimePanel());
}

// Each view is made by a builder that returns a new widget. Where a view loads its content or
// needs a certain state, a second function prepares the built widget before the picture is taken.
TEST(DayStructureViewsTest, SnapshotsOfTheDayStructureViews) {
    ViewWorld world;
    world.show(planDay(world.today()));
    renderBoth(QStringLiteral("DayStructureSetupCard"), {420, 300},
               [&] { return new DayStructureSetupCard(); });
    renderBoth(
        QStringLiteral("DayStructureSetupSheet"), {420, 640},
        [&] {
            const DayScreens screens({&world.api, &world.clock, nullptr, nullptr, {}, {}, {}});
            return new DayStructureSetupSheet(screens.daySetup(&world.dayState, {}), screens);
        },
        [](QWidget* widget) {
            auto* sheet = static_cast<DayStructureSetupSheet*>(widget);
            // Without this wait the picture could show the sheet before its drafts have arrived.
            waitUntil([sheet] { return sheet->list()->count() == 3; });
        });
    renderBoth(QStringLiteral("DraftSlotRow"), {420, 260}, [&] {
        auto* host = new QWidget;
        auto* layout = new QVBoxLayout(host);
        // Two rows in one picture: one without a time and with its picker open, and one with 07:00
        // and the picker closed. Both take the current time from the world's clock, so the picture
        // doesn't depend on when it is made.
        auto* open = new DraftSlotRow(
            {ProposedSlot::make("meal", "Breakfast", std::nullopt), false, true},
            [&] { return world.clock.now().toLocalTime().time(); }, host);
        open->toggleTimePicker();
        layout->addWidget(open);
        layout->addWidget(new DraftSlotRow(
            {ProposedSlot::make("checkup", "Morning checkup", QStringLiteral("07:00")), true, true},
            [&] { return world.clock.now().toLocalTime().time(); }, host));
        layout->addStretch(1);
        return host;
    });
    renderBoth(QStringLiteral("AddToMyDaySheet"), {420, 560}, [&] {
        // Has no store behind it: the sheet hands its draft to the callback, which ignores it here
        // as nothing is added.
        auto* sheet = new AddToMyDaySheet(
            AddToMyDayModel::make(&world.api, nullptr, {}, [](const ProposedSlot&) {}));
        sheet->model().setName(QStringLiteral("Lunch"));
        sheet->model().setSetTime(true);
        return sheet;
    });
    renderBoth(QStringLiteral("FirstRunStarterView"), {420, 420}, [&] {
        return new FirstRunStarterView(
            std::make_unique<FirstRunStarterModel>(nullptr, nullptr, false, nullptr));
    });
    renderBoth(
        QStringLiteral("MyDayEditorSheet"), {420, 640}, [&] { return world.editor(); },
        waitForEditor);
    renderBoth(
        QStringLiteral("MyDayEditorSheet-toast"), {420, 640}, [&] { return world.editor(); },
        [](QWidget* widget) {
            waitForEditor(widget);
            auto* sheet = static_cast<MyDayEditorSheet*>(widget);
            // Puts three states into one picture: Saturday selected, where breakfast shows its own
            // time, the toast after a removal, and an open time panel.
            sheet->model().setSelectedWeekday(QStringLiteral("SAT"));
            sheet->model().deleteSlot(QStringLiteral("t"));
            sheet->row(QStringLiteral("b"))->model().toggleTimePicker();
        });
    renderBoth(
        QStringLiteral("MyDayEditorSheet-selecting"), {420, 640}, [&] { return world.editor(); },
        [](QWidget* widget) {
            waitForEditor(widget);
            auto* sheet = static_cast<MyDayEditorSheet*>(widget);
            // Entering the selection already selects lunch, and the toggle adds dinner, so two
            // rows are marked.
            sheet->model().enterSelection(QStringLiteral("l"));
            sheet->model().toggleSelection(QStringLiteral("d"));
        });
    renderBoth(QStringLiteral("WeekdayStripView"), {420, 60}, [] {
        DayStructureSlot slot;
        // An override without a time that hides the slot on Wednesday, so the strip has one day
        // that differs from the rest.
        slot.weekdayOverrides = {{QStringLiteral("WED"), std::nullopt, true}};
        return new WeekdayStripView({{slot},
                                     QStringLiteral("MON"),
                                     QStringList{"MON", "TUE", "WED", "THU", "FRI", "SAT", "SUN"}});
    });
    {
        // The first-run panel in the editor, for an empty structure.
        world.answer(kGet, 200, {{"slots", QJsonArray{}}});
        renderBoth(
            QStringLiteral("MyDayEditorSheet-firstRun"), {420, 640}, [&] { return world.editor(); },
            waitForEditor);
    }
}
