/*
 * Drives the checkup form against a fake day: a shared fixture cans the server answers and one
 * day's data, and each test builds sheets on it. Typed input passes from a row to the model, waits
 * on the fixture's scheduler, and goes out as a request once the test advances that scheduler by
 * 800 or deletes the sheet. Results that arrive asynchronously are polled with waitUntil before
 * being asserted. Sheets and models point into the fixture's api, clock, scheduler and day state,
 * so the world is declared first in each test and outlives them.
 */
#include "day/views/CheckupFormSheet.h"

#include "day/DayScreenWorld.h"
#include "health/CheckupFormModel.h"
#include "health/views/CheckupFieldConfigView.h"
#include "health/views/CheckupFormRow.h"
#include "health/views/CheckupTrainingSection.h"
#include "health/views/TrainingLinkControl.h"
#include "support/Await.h"
#include "support/Snapshot.h"
#include "ui/QuickLogChip.h"
#include "ui/SheetOverlay.h"

#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

// The checkup form's widgets over the real model: rows write only what the
// user typed, the status row follows the save, the catch-up footer's label
// follows the values, and pictures of each state.

namespace {

// Builds one field definition as the day's JSON carries it. Without a slot the "slot" key is left
// out entirely rather than written as null, so the "sleep" field stands for a definition that
// names no slot.
QJsonObject field(const QString& key, const QString& label, const QString& kind,
                  const std::optional<QString>& slot = std::nullopt, bool required = false) {
    QJsonObject json{{"key", key}, {"label", label}, {"inputKind", kind}, {"required", required}};
    if (slot)
        json.insert("slot", *slot);
    return json;
}

// One day with six field definitions that between them cover a plain number, a required number
// with a unit, text, yes-no, a training link and a mere link suggestion. Several tests depend on
// these exact values and on their order, so changing the data here means checking the expectations
// below.
struct FormWorld : DayScreenWorld {
    // The source argument is the only thing that varies the day: "sheet" and "default" carry
    // identical fields, so a difference between two such forms comes from the source alone.
    FormWorld(const QString& source = QStringLiteral("sheet")) {
        answer("/api/tools/log-weight", 200, {{"id", "w1"}});
        answer("/api/tools/log-checkup", 200, {{"localDate", today()}});
        answer("/api/tools/log-daily-metrics", 200, {});
        // An empty catalogue is enough for tests that only need the training picker to open; the
        // snapshot of the links replaces this answer with real types.
        answer("/api/tools/list-training-types", 200, {{"types", QJsonArray{}}});
        QJsonObject day = DayJson::day(today());
        QJsonObject energy = field("energy", "Energy", "number", "both", true);
        energy.insert("unit", "/10");
        QJsonObject run = field("run", "Run", "number", "evening");
        // A confirmed link, in contrast to the suggestion on "steps" below: this field loses its
        // input row, while the suggestion shows up as a separate widget.
        run.insert("trainingLink",
                   QJsonObject{{"typeIds", QJsonArray{"r"}}, {"typeNames", QJsonArray{"Running"}}});
        QJsonObject steps = field("steps", "Steps", "number", "evening");
        steps.insert("trainingLinkSuggestion", QJsonObject{{"typeIds", QJsonArray{"walk"}}});
        day.insert(
            "checkupFieldDefs",
            QJsonObject{{"source", source},
                        {"fields", QJsonArray{field("sleep", "Sleep", "number"), energy,
                                              field("mood", "Mood", "text", "both"),
                                              field("stretched", "Stretched", "yes-no", "evening"),
                                              run, steps}}});
        // The linked field already has a stored value, so its missing input row cannot be put down
        // to missing data.
        day.insert("checkupToday",
                   QJsonObject{{"values", QJsonArray{QJsonObject{{"key", "run"}, {"value", "5"}}}},
                               {"slots", QJsonArray{}}});
        day.insert("latestWeight",
                   QJsonObject{{"weightKg", 72.5}, {"loggedAt", offset(-1) + "T07:00:00"}});
        // "Running" matches the type name linked to the "run" field, while "Mobility flow" matches
        // no field. Both are expected in the training section.
        day.insert("training", QJsonArray{QJsonObject{{"type", "Running"}, {"id", "t1"}},
                                          QJsonObject{{"type", "Mobility flow"}, {"id", "t2"}}});
        show(day);
    }

    // Returns an unowned sheet with its own new model; the caller wraps it, deletes it or hands it
    // to the overlay. No slot means the whole-day form and also no title. The title reads "Morning
    // check-in" for each slot, evening included, so it says nothing about which slot is open.
    CheckupFormSheet* sheet(std::optional<QString> slotKey, bool catchUp = false) {
        CheckupFormSheet::Fields fields{today(),
                                        slotKey,
                                        slotKey ? std::optional<QString>("Morning check-in")
                                                : std::nullopt,
                                        {},
                                        std::nullopt};
        // Having this config at all is what makes the form a catch-up one. Both callbacks do
        // nothing, as the tests read the footer but never press it.
        if (catchUp)
            fields.catchUp = CheckupFormSheet::CatchUpConfig{[] { return nothing(); }, [] {}};
        auto* model =
            new CheckupFormModel(&api, &clock, &scheduler, &dayState, today(), slotKey, {});
        return new CheckupFormSheet(fields, model);
    }
    static QCoro::Task<> nothing() { co_return; }
};

} // namespace

TEST(CheckupFormSheetTest, RowsWriteOnlyWhatTheUserDoes) {
    FormWorld world;
    std::unique_ptr<CheckupFormSheet> sheet(world.sheet(std::nullopt));
    sheet->show();
    CheckupFormModel* model = sheet->model();

    // The weight row: yesterday's weigh-in is only the prompt.
    CheckupFormRow* weight = sheet->row("weight");
    // Asserted rather than expected, because the lines below dereference the row and a null would
    // crash the whole run.
    ASSERT_NE(weight, nullptr);
    EXPECT_EQ(weight->numberBox()->placeholderText(), "72.5");
    EXPECT_EQ(weight->numberBox()->text(), "");
    EXPECT_EQ(sheet->row("sleep")->numberBox()->placeholderText(), "0");
    EXPECT_FALSE(sheet->row("sleep")->showsCaption());
    // A training-linked field is a training row, not an input.
    EXPECT_EQ(sheet->row("run"), nullptr);

    // Letters typed into a number box are kept as typed.
    QTest::keyClicks(sheet->row("energy")->numberBox(), "7x");
    // The value is held as text, so "7x" reaches the model unparsed. The state is already "saving"
    // although nothing has been sent: it covers the wait before the request too.
    EXPECT_EQ(model->value("energy"), "7x");
    EXPECT_EQ(model->autosaveState(), CheckupFormModel::AutosaveState::saving);

    // The chips: a stored "Yes" selects neither; a tap stores "yes", a second
    // tap changes nothing.
    model->setValue("stretched", "Yes");
    // Flushes the pending save so that the row is handed its value while the model is at rest.
    world.scheduler.advance(800);
    EXPECT_TRUE(waitUntil([&] { return model->isIdle(); }));
    CheckupFormRow* stretched = sheet->row("stretched");
    // Copies the row's current fields and swaps only the value, then feeds them back by hand. The
    // lambda is called on the spot, so setFields receives the finished struct.
    stretched->setFields([&] {
        auto fields = stretched->fields();
        fields.value = model->value("stretched");
        return fields;
    }());
    // The match is case-sensitive: "Yes" is not "yes", so the chip stays unselected until it is
    // tapped.
    EXPECT_FALSE(stretched->yesChip()->fields().isSelected);
    EXPECT_FALSE(stretched->noChip()->fields().isSelected);
    stretched->yesChip()->click();
    EXPECT_EQ(model->value("stretched"), "yes");
    EXPECT_TRUE(stretched->yesChip()->fields().isSelected);
    stretched->yesChip()->click();
    // The chip is not a toggle; a second tap neither clears the answer nor flips it to "no".
    EXPECT_EQ(model->value("stretched"), "yes");

    // Showing a seeded value writes nothing back.
    world.scheduler.advance(800);
    EXPECT_TRUE(waitUntil([&] { return model->isIdle(); }));
    // Counted only once the earlier edits have been sent and the model is idle; otherwise a late
    // request from them would look like a write caused by the seeded weight.
    const std::size_t sent = world.requestsTo("/api/tools/log-checkup").size();
    model->applyScaleWeight(71.2);
    // A scale reading is shown with two decimals, so 71.2 becomes "71.20", whereas the prompt
    // above keeps the shorter "72.5".
    EXPECT_EQ(weight->numberBox()->text(), "71.20");
    EXPECT_FALSE(model->hasWaitingSave());
    EXPECT_EQ(world.requestsTo("/api/tools/log-checkup").size(), sent);
}

TEST(CheckupFormSheetTest, DefaultFieldsDisableEnergyAndOfferNoLink) {
    FormWorld world(QStringLiteral("default"));
    std::unique_ptr<CheckupFormSheet> sheet(world.sheet(std::nullopt));
    sheet->show();
    CheckupFormRow* energy = sheet->row("energy");
    ASSERT_NE(energy, nullptr);
    EXPECT_TRUE(energy->showsCaption());
    EXPECT_FALSE(energy->numberBox()->isEnabled());
    EXPECT_EQ(sheet->findChild<QWidget*>("CheckupLinkSuggestion_steps"), nullptr);

    // The counterpart with the same day but the "sheet" source. It shows that the missing
    // suggestion above is due to the source and not to the field data.
    FormWorld sheetWorld;
    std::unique_ptr<CheckupFormSheet> fromSheet(sheetWorld.sheet(std::nullopt));
    EXPECT_NE(fromSheet->findChild<QWidget*>("CheckupLinkSuggestion_steps"), nullptr);
}

TEST(CheckupFormSheetTest, TheStatusRowFollowsTheSaveAndRetries) {
    FormWorld world;
    // Replaces the fixture's successful answer before the sheet is built, so the first save fails.
    world.answer("/api/tools/log-checkup", 500, {{"message", "down"}});
    std::unique_ptr<CheckupFormSheet> sheet(world.sheet(QStringLiteral("morning")));
    sheet->show();
    QTest::keyClicks(sheet->row("sleep")->numberBox(), "7");
    EXPECT_EQ(sheet->statusText(), "Saving…");
    world.scheduler.advance(800);
    ASSERT_TRUE(waitUntil([&] { return sheet->statusText() == "Not saved"; }));
    EXPECT_FALSE(sheet->retryButton()->isHidden());

    world.answer("/api/tools/log-checkup", 200, {{"localDate", world.today()}});
    // The scheduler is not advanced after this click: a retry goes out without the delay that
    // typing has.
    sheet->retryButton()->click();
    ASSERT_TRUE(waitUntil([&] { return sheet->statusText() == "Saved"; }));
    EXPECT_TRUE(sheet->retryButton()->isHidden());
    // One failed request plus one retry. A third would mean that the form also retried by itself.
    EXPECT_EQ(world.requestsTo("/api/tools/log-checkup").size(), 2u);
}

TEST(CheckupFormSheetTest, CatchUpFooterReadsSkipUntilSomethingIsFilled) {
    FormWorld world;
    std::unique_ptr<CheckupFormSheet> sheet(world.sheet(QStringLiteral("morning"), true));
    sheet->show();
    ASSERT_NE(sheet->skipButton(), nullptr);
    // The day already stores 5 for "run", an evening field, yet this morning form still starts out
    // as having nothing filled in.
    EXPECT_EQ(sheet->skipButton()->accessibleName(), "Skip today");
    QTest::keyClicks(sheet->row("sleep")->numberBox(), "7");
    EXPECT_EQ(sheet->skipButton()->accessibleName(), "Mark as complete");
}

TEST(CheckupFormSheetTest, ClosingThePageSavesWhatWasTyped) {
    FormWorld world;
    // A raw pointer, since deleting the sheet is the step under test.
    auto* sheet = world.sheet(QStringLiteral("morning"));
    sheet->show();
    // Clears itself when the model is destroyed, which lets the test watch the model's lifetime
    // after the sheet that gave access to it is gone.
    QPointer<CheckupFormModel> model(sheet->model());
    QTest::keyClicks(sheet->row("sleep")->numberBox(), "8");
    // The scheduler has not been advanced, so the typed 8 is still waiting. Exactly one request
    // must follow: none would lose the input, two would save it twice.
    delete sheet;
    EXPECT_TRUE(waitUntil([&] { return model.isNull(); }));
    ASSERT_EQ(world.requestsTo("/api/tools/log-checkup").size(), 1u);
}

TEST(CheckupFormSheetTest, TrainingShowsInTheEveningAndWholeDayFormsOnly) {
    FormWorld world;
    std::unique_ptr<CheckupFormSheet> morning(world.sheet(QStringLiteral("morning")));
    EXPECT_EQ(morning->findChild<CheckupTrainingSection*>(), nullptr);
    // The evening form as the shell hosts it: a sheet of a window.
    QWidget window;
    window.resize(800, 600);
    // The overlay has to be installed on the window before anything is presented over it.
    SheetOverlay* overlay = SheetOverlay::install(&window);
    window.show();
    auto* evening = world.sheet(QStringLiteral("evening"));
    const QPointer<QDialog> form =
        SheetOverlay::present(evening, &window, QStringLiteral("CheckupFormPanel"));
    auto* section = evening->findChild<CheckupTrainingSection*>();
    ASSERT_NE(section, nullptr);
    EXPECT_EQ(section->tokens(), QStringList({"Running", "Mobility flow"}));
    EXPECT_FALSE(section->editButton()->isHidden());
    EXPECT_TRUE(section->logButton()->isHidden());

    // "Edit" loads the catalogue and opens the list.
    section->editButton()->click();
    // The picker exists only after the catalogue request has been answered, so it cannot be read
    // straight after the click.
    ASSERT_TRUE(waitUntil([&] { return section->picker() != nullptr; }));
    // Stacked over the form as a panel, not a window of its own.
    EXPECT_FALSE(section->picker()->isWindow());
    EXPECT_EQ(overlay->top(), section->picker());
    // The opener ties the picker to the form beneath it, which shows that the panels are stacked
    // and the form was not replaced.
    EXPECT_EQ(overlay->top()->opener(), form.data());
}

TEST(CheckupFormSheetTest, TheFieldEditorOpensFromTheFormAndSavesItsOrder) {
    FormWorld world;
    world.answer("/api/checkup/field-config", 200, {});
    // Hosted as the shell hosts it: a sheet in a window that presents
    // sheets inside it.
    QWidget window;
    window.resize(800, 600);
    SheetOverlay* overlay = SheetOverlay::install(&window);
    window.show();
    auto* sheet = world.sheet(std::nullopt);
    // Guarded because closing the form may delete the dialog; the checks below accept either a
    // deleted or a hidden one.
    const QPointer<QDialog> form =
        SheetOverlay::present(sheet, &window, QStringLiteral("CheckupFormPanel"));
    auto* configure = sheet->findChild<QPushButton*>("CheckupConfigureFields");
    ASSERT_NE(configure, nullptr);
    EXPECT_FALSE(configure->isHidden());
    configure->click();
    auto* editor = window.findChild<CheckupFieldConfigView*>();
    ASSERT_NE(editor, nullptr);
    // A panel stacked over the form, not a window of its own.
    ASSERT_NE(overlay->top(), nullptr);
    EXPECT_FALSE(overlay->top()->isWindow());
    EXPECT_TRUE(overlay->top()->isAncestorOf(editor));
    EXPECT_EQ(overlay->top()->opener(), form.data());
    // Six matches the fixture's field definitions, so the linked "run" field is listed here even
    // though the form gives it no input row, and the weight row is not.
    EXPECT_TRUE(waitUntil([&] { return editor->list()->count() == 6; }));
    // Nothing has changed yet, so there is nothing to save; the chip click below is what enables
    // the button.
    EXPECT_FALSE(editor->saveButton()->isEnabled());
    // The first item is "sleep", which has no slot, so choosing "Both" is a real change. It should
    // come back as the slot "both" in the first field of the request body.
    auto* row = editor->list()->itemWidget(editor->list()->item(0));
    auto chips = row->findChildren<QuickLogChip*>();
    ASSERT_EQ(chips.size(), 3);
    chips[2]->click(); // "Both"
    EXPECT_TRUE(waitUntil([&] { return editor->saveButton()->isEnabled(); }));
    editor->saveButton()->click();
    EXPECT_TRUE(waitUntil([&] { return !world.requestsTo("/api/checkup/field-config").empty(); }));
    EXPECT_EQ(DayScreenWorld::bodyOf(world.requestsTo("/api/checkup/field-config")[0])["fields"]
                  .toArray()[0]
                  .toObject()["slot"],
              "both");
    // The saved editor closes and the form is back.
    const QPointer<CheckupFieldConfigView> saved(editor);
    EXPECT_TRUE(waitUntil([&] { return saved.isNull() || !saved->isVisible(); }));
    DayScreenWorld::settle();
    EXPECT_TRUE(form && form->isVisible());
    EXPECT_EQ(overlay->top(), form.data());

    // The editor opened from the form has a close button: it closes the form too.
    configure->click();
    QPointer<CheckupFieldConfigView> again;
    ASSERT_TRUE(waitUntil([&] {
        // The first editor may be merely hidden and still be a child of the window, so a plain
        // findChild could return the old one. Only a visible view counts as the reopened editor.
        for (auto* view : window.findChildren<CheckupFieldConfigView*>()) {
            if (view->isVisible())
                again = view;
        }
        return !again.isNull();
    }));
    ASSERT_FALSE(again->closeButton()->isHidden());
    again->closeButton()->click();
    EXPECT_TRUE(waitUntil([&] { return form.isNull() || !form->isVisible(); }));
    // A catch-up form offers no editor.
    std::unique_ptr<CheckupFormSheet> catchUp(world.sheet(QStringLiteral("morning"), true));
    // The button is absent from the widget tree, not just hidden, so the lookup works without
    // showing the form.
    EXPECT_EQ(catchUp->findChild<QPushButton*>("CheckupConfigureFields"), nullptr);
}

// Each picture gets a factory that builds a fresh widget, and optionally a step that brings it
// into the wanted state before it is drawn. All of them share one world, so an answer changed
// midway applies to the pictures after it.
TEST(CheckupFormSheetTest, Snapshots) {
    FormWorld world;
    renderBoth("CheckupFormSheet-morning", {420, 640},
               [&] { return world.sheet(QStringLiteral("morning")); });
    renderBoth("CheckupFormSheet-evening", {800, 600},
               [&] { return world.sheet(QStringLiteral("evening")); });
    renderBoth("CheckupFormSheet-catchup", {420, 640},
               [&] { return world.sheet(QStringLiteral("morning"), true); });
    renderBoth(
        "CheckupFormSheet-saved", {420, 640},
        [&] { return world.sheet(QStringLiteral("evening")); },
        [&](QWidget* widget) {
            auto* sheet = static_cast<CheckupFormSheet*>(widget);
            sheet->model()->setValue("mood", "Calm, slept well");
            sheet->model()->setValue("stretched", "yes");
            // Runs the delayed save and waits for it, so that the picture shows the settled state
            // and not the one in progress.
            world.scheduler.advance(800);
            waitUntil([&] { return sheet->model()->isIdle(); });
        });
    renderBoth("CheckupFieldConfigView", {420, 640}, [&] {
        auto* form = new CheckupFormModel(&world.api, &world.clock, &world.scheduler,
                                          &world.dayState, world.today(), std::nullopt, {});
        auto* view = new CheckupFieldConfigView(form->makeFieldConfig({}, form));
        // The model has to exist before the view, since it makes the view's config. Parenting it
        // to the view afterwards lets the view's deletion free it.
        form->setParent(view);
        return view;
    });
    // Fields from the spreadsheet show their training link.
    world.answer("/api/tools/list-training-types", 200,
                 {{"types", QJsonArray{QJsonObject{{"id", "r"}, {"name", "Running"}},
                                       QJsonObject{{"id", "walk"}, {"name", "Walking"}}}}});
    renderBoth(
        "CheckupFieldConfigView-links", {420, 900},
        [&] {
            auto* form = new CheckupFormModel(&world.api, &world.clock, &world.scheduler,
                                              &world.dayState, world.today(), std::nullopt, {});
            auto* view = new CheckupFieldConfigView(form->makeFieldConfig({}, form));
            form->setParent(view);
            return view;
        },
        [](QWidget* widget) {
            // The link controls appear only after the catalogue has arrived; drawing earlier would
            // picture the view without them.
            waitUntil([&] { return widget->findChild<TrainingLinkControl*>() != nullptr; });
        });
    // No model is passed, which gives the unavailable page. It needs nothing from the world, so
    // the date is a fixed one.
    renderBoth("CheckupFormSheet-unavailable", {420, 300}, [] {
        return new CheckupFormSheet({"2026-12-15", std::nullopt, std::nullopt, {}, {}});
    });
}

TEST(CheckupFormSheetTest, TheFactoryTakesItsModelFromTheDayScreens) {
    FormWorld world;
    const CheckupFormSheet::Fields fields{world.today(),
                                          QStringLiteral("evening"),
                                          QStringLiteral("Evening check-in"),
                                          {},
                                          std::nullopt};
    DayStateStore* builtFor = nullptr;
    std::optional<QString> builtSlot;
    DayScreens::Services services{&world.api, &world.clock, nullptr, nullptr, {}, {}, {}};
    // Records what the factory passes in and then builds a real model. The locals are captured by
    // reference, so they are declared before the page that results.
    services.checkupForm = [&](DayStateStore* store, const QString& date,
                               std::optional<QString> slotKey, std::function<void()> onSaved) {
        builtFor = store;
        builtSlot = slotKey;
        return new CheckupFormModel(&world.api, &world.clock, &world.scheduler, store, date,
                                    slotKey, std::move(onSaved));
    };
    std::unique_ptr<QWidget> page(
        CheckupFormSheet::factory(DayScreens(services), &world.dayState)(fields, nullptr));
    // The factory returns a plain QWidget; the cast yields null if it is not the checkup form,
    // which the next line catches.
    auto* form = qobject_cast<CheckupFormSheet*>(page.get());
    ASSERT_NE(form, nullptr);
    EXPECT_NE(form->model(), nullptr);
    EXPECT_EQ(builtFor, &world.dayState);
    EXPECT_EQ(builtSlot, std::optional<QString>("evening"));

    // Screens that cannot build the form's model give the page that says so.
    std::unique_ptr<QWidget> standIn(
        CheckupFormSheet::factory(DayScreens({&world.api, nullptr, nullptr, nullptr, {}, {}, {}}),
                                  &world.dayState)(fields, nullptr));
    auto* unavailable = qobject_cast<CheckupFormSheet*>(standIn.get());
    ASSERT_NE(unavailable, nullptr);
    EXPECT_EQ(unavailable->model(), nullptr);
}
