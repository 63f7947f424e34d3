/*
 * Drives the app's sheets and chat screen with synthetic key and mouse events against canned
 * backend answers, and checks focus, the ring and what Return does. A table of cases builds sheets
 * and hands back Opened records, whose callbacks one parameterised test runs in a fixed order:
 * find the target, tab to it, prepare, press Return, wait, then check what must not have happened.
 * A second one opens the shell's sheets through AppStore flags. The last tests use bare Qt widgets
 * with their own KeyboardPolicy and FocusRingOverlay, installed as event filters on the
 * application and removed at the end.
 */
#include "KeyboardWalk.h"

#include "app/AppServices.h"
#include "app/ChatShellModel.h"
#include "app/state/AppStore.h"
#include "app/views/ChatShell.h"
#include "app/views/ContentView.h"
#include "app/views/KolvaneWindow.h"
#include "app/views/ShellSheets.h"
#include "auth/AuthWorld.h"
#include "auth/views/MagicLinkSentView.h"
#include "auth/views/SignInPill.h"
#include "auth/views/SignInTextField.h"
#include "chat/GenderSelectModel.h"
#include "chat/views/ChatImagePicker.h"
#include "chat/views/DrawerDayRow.h"
#include "chat/views/GenderSelectSheet.h"
#include "chat/views/PasteableComposerField.h"
#include "chat/views/PlanAheadPickerSheet.h"
#include "chat/views/StreamErrorPill.h"
#include "day/CatchUpSheetModel.h"
#include "day/DayKey.h"
#include "day/DayScreenWorld.h"
#include "day/DayScreens.h"
#include "day/MyDayEditorModel.h"
#include "day/SlotSkip.h"
#include "day/views/AmountEditSheet.h"
#include "day/views/CatchUpCardButton.h"
#include "day/views/CatchUpMealCard.h"
#include "day/views/CatchUpSheet.h"
#include "day/views/CheckupFormSheet.h"
#include "day/views/DayTypeChipRow.h"
#include "day/views/LaterSlotRow.h"
#include "day/views/MealDeviationSheet.h"
#include "day/views/MyDayEditorSheet.h"
#include "day/views/SlotRowView.h"
#include "day/views/SlotSkipButton.h"
#include "day/views/SlotSkipSheet.h"
#include "day/views/UpNextTrainingCard.h"
#include "food/FoodWorld.h"
#include "food/views/EstimateConfirmedView.h"
#include "food/views/EstimateNumberField.h"
#include "food/views/ManualAddSheet.h"
#include "health/CheckupFormModel.h"
#include "health/HealthKitService.h"
#include "health/ManageTrainingTypesModel.h"
#include "health/TrainingTypeListModel.h"
#include "health/WeightHealthPushModel.h"
#include "health/WeightQuickLogModel.h"
#include "health/views/CheckupFieldConfigView.h"
#include "health/views/ManageTrainingTypesView.h"
#include "health/views/TrainingLinkControl.h"
#include "health/views/TrainingLinkPickerSheet.h"
#include "health/views/TrainingRow.h"
#include "health/views/TrainingTypeFormSheet.h"
#include "health/views/TrainingTypeListSheet.h"
#include "health/views/WeightHealthPushSheet.h"
#include "health/views/WeightQuickLogSheet.h"
#include "net/JsonReader.h"
#include "net/KeychainStore.h"
#include "net/SessionPayload.h"
#include "onboarding/NotificationsRationaleModel.h"
#include "onboarding/OnboardingCoordinator.h"
#include "onboarding/OnboardingScreens.h"
#include "onboarding/views/NotificationsRationaleView.h"
#include "onboarding/views/OnboardingRootView.h"
#include "platform/HealthStore.h"
#include "platform/URLOpener.h"
#include "platform/WebAuthenticationSession.h"
#include "profile/EditTargetsModel.h"
#include "profile/ProfileStore.h"
#include "profile/views/EditTargetsSheet.h"
#include "profile/views/PreferredFoodsEditor.h"
#include "sheets/MentorSheetSectionModel.h"
#include "sheets/MentorSheetStore.h"
#include "sheets/SheetScreens.h"
#include "sheets/views/MentorSheetSection.h"
#include "sheets/views/SpreadsheetPickerSheet.h"
#include "support/AppDataSandbox.h"
#include "support/Await.h"
#include "support/LayoutCheck.h"
#include "ui/Appearance.h"
#include "ui/CloseCircleButton.h"
#include "ui/FocusRing.h"
#include "ui/FocusRingOverlay.h"
#include "ui/KeyboardPolicy.h"
#include "ui/MessageSheet.h"
#include "ui/PulseLabel.h"
#include "ui/QuickLogChip.h"
#include "ui/SheetOverlay.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QListWidget>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <QTimeEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <tuple>

// Every sheet walked with the keyboard as the app installs it: Tab stops at
// each enabled control in reading order with the focus ring drawn around it,
// and Return runs the sheet's primary action (or, where a field or the sheet
// says so, its own meaning) and nothing else.

namespace {
// What a case opens: the window to walk and how Return is tried in it.
struct Opened {
    // Either a dialog that is a window itself or a panel lying inside a host window; the test gets
    // the real window from it with window(). A null here stops the test before a callback runs, so
    // a case that could not open its sheet may return an empty Opened. returnIn and acted have no
    // default, and calling an empty std::function throws, so a case with a window must set both.
    QWidget* window = nullptr;
    // Reached with Tab before Return is typed (a field, or a button).
    std::function<QWidget*()> returnIn;
    // Before Return: typing into the field, for instance.
    std::function<void()> prepare = [] {};
    // Whether what Return should do happened; waited for.
    std::function<bool()> acted;
    // What Return must not do (a secondary or destructive action); checked
    // after the wait.
    std::function<bool()> wrong = [] { return false; };
};

// The sheet a control presented: the top panel of its window.
SheetPanel* topPanel(QWidget* window) {
    // Null when the window has no overlay as well as when top() gives none, so callers can compare
    // the result with the panel they expect without asking about the overlay first.
    SheetOverlay* overlay = SheetOverlay::find(window);
    return overlay ? overlay->top() : nullptr;
}

// The meal type is the name in lower case, and is set for meals alone: "Lunch" gives "lunch", the
// same key the deviation case puts on its Rice entry, while a training slot such as "Evening run"
// gets none. Renaming a meal slot in a case therefore also changes which entries share its meal
// key.
DaySlotInstance slotNamed(const QString& id, DaySlotType type, const QString& name) {
    DaySlotInstance slot;
    slot.slotId = id;
    slot.slotType = type;
    slot.name = name;
    slot.mealType =
        type == DaySlotType::meal ? std::optional<QString>(name.toLower()) : std::nullopt;
    return slot;
}

// One row of the table. The text of the name before its first colon becomes part of the test's
// name once its spaces are gone, so that part must be unique in the table and hold only letters,
// digits and spaces.
struct SheetCase {
    const char* name;
    // Builds the sheet in the fixture it is given and returns how to try it. The callbacks in the
    // returned Opened mostly hold the fixture by reference, so they must not be called after it is
    // gone; what the sheet needs from the backend is set up in here.
    std::function<Opened(Fixture&)> open;
};

// The up-next training card in `window`, with a two-type catalogue, as the
// day's queue builds it.
UpNextTrainingCard* trainingCard(Fixture& f, QWidget* window) {
    // These two types are what the wait at the end of this function counts, so adding or removing
    // one means changing the number there too. The ids matter as well: the type list case looks up
    // the row "t-squat".
    f.world.answer(
        "/api/tools/list-training-types", 200,
        {{"types",
          QJsonArray{QJsonObject{{"id", "t-run"},
                                 {"name", "Running"},
                                 {"category", "Cardio"},
                                 {"sheetValueKind", "minutes"}},
                     QJsonObject{{"id", "t-squat"}, {"name", "Squats"}, {"category", "Strength"}}}},
         {"categories", QJsonArray{"Cardio", "Strength"}}});
    // Answers the save that the focus picker and the time editor cases look for; they count the
    // requests made to this path, so the card itself must not send one while it is being set up.
    f.world.answer("/api/tools/update-day-slot", 200, {});
    UpNextTrainingCard::Fields fields;
    fields.slot = DaySlotInstance::fromJson(JsonReader(DayJson::slot(
        "t", "training", "Evening run", "upcoming", std::nullopt, QStringLiteral("18:00"))));
    fields.date = f.world.today();
    // The model gets the same slot, suggestion, logged training and date that the card is given as
    // fields. Both must describe the same day and slot, so a change to the fields belongs above
    // this line, before the copies are taken.
    UpNextTrainingModel::Inputs inputs{fields.slot,
                                       fields.trainingSuggestion,
                                       fields.loggedTraining,
                                       fields.date,
                                       [](const QString&, UpNextTrainingCard::Undo) {},
                                       {}};
    // This factory is a local and ends with the function, while the card and the models made
    // through it live on. The api, clock, defaults and scheduler it is given are members of the
    // fixture's world, which outlasts the window the card sits in for the length of a case.
    DayScreens screens(
        {&f.world.api, &f.world.clock, &f.world.defaults, &f.world.scheduler, {}, {}, {}});
    auto* card = new UpNextTrainingCard(
        fields, screens.upNextTraining(std::move(inputs)),
        screens.slotSkip({fields.slot, {}, {}, fields.date, {}, [] {}}),
        [&f](const std::optional<QString>& category, QObject* parent) {
            // Called by the card when it needs the list of types, long after this function has
            // returned. That is why it captures the fixture by reference and nothing local; the
            // parent comes from the caller and is passed on to the new model.
            return new TrainingTypeListModel(&f.world.api, &f.world.clock, category, parent);
        },
        window);
    card->setGeometry(20, 20, 420, 400);
    card->show();
    // The catalogue arrives asynchronously, and a sheet opened before it would have no rows to tab
    // to. EXPECT_ is used here and in the cases because ASSERT_ returns without a value, which
    // does not compile in a function that returns one.
    EXPECT_TRUE(waitUntil([card] { return card->model()->allTypes().size() == 2; }));
    return card;
}

// Built once, on the first call, and then shared by the parameter range, the test names and the
// test bodies, which refer to a case by its position. The opening functions capture nothing, so a
// case keeps no state between runs: it all goes through the Fixture passed in.
const QList<SheetCase>& sheets() {
    static const QList<SheetCase> cases = {
        {"AmountEditSheet: Return saves the new amount, never \"Wrong food?\"",
         [](Fixture& f) {
             AmountEditSheet::Fields fields;
             fields.context = {QStringLiteral("e1"), QStringLiteral("Broccoli"), 150,
                               QStringLiteral("dinner"), true};
             // Stores the grams it was handed rather than counting calls, so that the check for
             // 200 tells a save of the typed amount from a save of the old 150. The same number is
             // returned as the result of the save.
             fields.onSave = [&f](qint64 grams) -> QCoro::Task<qint64> {
                 f.counter = int(grams);
                 co_return grams;
             };
             // The co_return is what makes this lambda a coroutine; without it the body would have
             // to build and return a Task in some other way.
             fields.onRemove = []() -> QCoro::Task<> { co_return; };
             auto* dialog = f.own(new QDialog);
             auto* layout = new QVBoxLayout(dialog);
             auto* sheet = new AmountEditSheet(AmountEditModel::forSheet(fields));
             layout->addWidget(sheet);
             // The sheet's secondary action gets a counter of its own, so that a Return which both
             // saves and asks for another food is caught although the save itself went right.
             QObject::connect(sheet, &AmountEditSheet::wrongFoodRequested,
                              [&f] { ++f.wrongCounter; });
             dialog->resize(420, 520);
             Opened opened;
             opened.window = dialog;
             opened.returnIn = [sheet] { return sheet->gramsField(); };
             // Selecting first makes the typed digits replace the 150 already in the field.
             // Without it they would be added to the text that is there, and the saved amount
             // would not be 200.
             opened.prepare = [sheet] {
                 sheet->gramsField()->selectAll();
                 QTest::keyClicks(sheet->gramsField(), QStringLiteral("200"));
             };
             opened.acted = [&f] { return f.counter == 200; };
             opened.wrong = [&f] { return f.wrongCounter > 0; };
             return opened;
         }},
        {"EditTargetsSheet: Return in a field does nothing of the sheet's own",
         [](Fixture& f) {
             QJsonObject day = DayJson::day(f.world.today());
             day.insert("targets", QJsonObject{{"proteinG", 150}, {"carbsG", 220}, {"fatG", 70}});
             f.world.show(day);
             // A save gets a good answer here although none is wanted: the check is on the
             // recorded requests, so it does not depend on how the sheet would take an error.
             f.world.answer("/api/tools/set-macro-targets", 200, {{"targetId", "t1"}});
             auto* dialog = f.own(new QDialog);
             auto* layout = new QVBoxLayout(dialog);
             auto* sheet = new EditTargetsSheet(std::make_unique<EditTargetsModel>(
                 &f.world.dayState, &f.world.api, &f.world.clock, f.world.today(), [] {}));
             layout->addWidget(sheet);
             dialog->resize(460, 560);
             Opened opened;
             opened.window = dialog;
             opened.returnIn = [sheet] { return sheet->field(EditTargetsModel::Field::protein); };
             opened.prepare = [sheet] {
                 QLineEdit* protein = sheet->field(EditTargetsModel::Field::protein);
                 protein->selectAll();
                 QTest::keyClicks(protein, QStringLiteral("160"));
             };
             // Return leaves the sheet open and saves nothing.
             opened.acted = [dialog] { return dialog->isVisible(); };
             // The condition above holds at once if the dialog stays open, so the wait for it ends
             // immediately. The 50 ms the test waits afterwards are what give an unwanted save the
             // time to show up in the request list.
             opened.wrong = [&f] {
                 return !f.world.requestsTo("/api/tools/set-macro-targets").empty();
             };
             return opened;
         }},
        {"WeightQuickLogSheet: Return in the field saves once",
         [](Fixture& f) {
             f.world.answer("/api/tools/log-weight", 200, {{"id", "w1"}});
             auto* dialog = f.own(new QDialog);
             auto* model = new WeightQuickLogModel(&f.world.api, &f.world.clock, &f.world.dayState,
                                                   f.world.today(), [] {});
             auto* sheet = new WeightQuickLogSheet(model, nullptr, dialog);
             dialog->resize(420, 360);
             Opened opened;
             opened.window = dialog;
             opened.returnIn = [sheet] { return sheet->field(); };
             // Typed with a comma as the decimal sign. The checks count requests and do not look
             // at the weight sent, so what this shows is that the sheet takes such an entry and
             // saves it.
             opened.prepare = [sheet] { QTest::keyClicks(sheet->field(), QStringLiteral("82,4")); };
             opened.acted = [&f] {
                 return f.world.requestsTo("/api/tools/log-weight").size() == 1;
             };
             // The wait ends as soon as there is one request. This second check runs 50 ms later
             // and catches a Return that was handled twice, for example by the field and again by
             // a button.
             opened.wrong = [&f] { return f.world.requestsTo("/api/tools/log-weight").size() > 1; };
             return opened;
         }},
        {"PlanAheadPickerSheet: Return plans the chosen day",
         [](Fixture& f) {
             QWidget* window = f.host();
             // The sheet asks for its day through this callback, and gets tomorrow by the world's
             // clock. Taking the date from the machine's clock here would let the sheet and the
             // rest of the fixture disagree about the day.
             auto* sheet = new PlanAheadPickerSheet(
                 [&f] { return f.world.clock.now().toLocalTime().date().addDays(1); });
             QObject::connect(sheet, &PlanAheadPickerSheet::dayConfirmed,
                              [&f](const QString&) { ++f.counter; });
             // Held in a QPointer because planning deletes the panel: the pointer then turns null,
             // which is what the check below waits for. A plain pointer would be left dangling and
             // could not tell a closed panel from an open one.
             QPointer<QDialog> panel = SheetOverlay::present(
                 sheet, window, QStringLiteral("PlanAheadPanel"), QSize(420, 460));
             Opened opened;
             opened.window = panel;
             EXPECT_EQ(topPanel(window), panel.data());
             opened.returnIn = [sheet] { return buttonNamed(sheet, QObject::tr("Plan")); };
             // Planning closes the sheet.
             opened.acted = [&f, panel] { return f.counter == 1 && panel.isNull(); };
             return opened;
         }},
        {"DayTypePickerSheet: Return on a focused type switches the day to it",
         [](Fixture& f) {
             // Two types are on offer and "t1" is the active one, so that Return on "t2" is a real
             // change. Picking the type that is already active would not show that the request
             // comes from the choice.
             QJsonObject day = DayJson::day(f.world.today());
             day.insert("activeTargetType",
                        QJsonObject{{"id", "t1"}, {"name", "Default"}, {"description", ""}});
             day.insert("availableTargetTypes",
                        QJsonArray{QJsonObject{{"id", "t1"},
                                               {"name", "Default"},
                                               {"description", "Your everyday targets"},
                                               {"isDefault", true},
                                               {"inferOnTraining", true}},
                                   QJsonObject{{"id", "t2"},
                                               {"name", "Rest"},
                                               {"description", "Fewer carbs on days off"},
                                               {"isDefault", false},
                                               {"inferOnTraining", false}}});
             f.world.show(day);
             f.world.answer("/api/tools/set-day-type", 200, {{"ok", true}});
             QWidget* window = f.host();
             auto* row = new DayTypeChipRow(
                 std::make_unique<DayTypeChipModel>(&f.world.dayState, &f.world.api, &f.world.clock,
                                                    f.world.today()),
                 window);
             row->setGeometry(20, 20, 360, 40);
             row->openPicker();
             QPointer<QDialog> panel = row->picker();
             Opened opened;
             opened.window = panel;
             EXPECT_EQ(topPanel(window), panel.data());
             // The picker's buttons carry the id of their type as object name, so the lookup does
             // not depend on the wording or the order of the rows. It gives null when there is no
             // such button, and the test then stops with a failure instead of pressing Return
             // somewhere else.
             opened.returnIn = [panel] {
                 return panel->findChild<QAbstractButton*>(QStringLiteral("t2"));
             };
             opened.acted = [&f, panel] {
                 return f.world.requestsTo("/api/tools/set-day-type").size() == 1 && panel.isNull();
             };
             return opened;
         }},
        {"EstimateConfirmedView: Return on a focused \"Done\" is done",
         [](Fixture& f) {
             auto* dialog = f.own(new QDialog);
             auto* layout = new QVBoxLayout(dialog);
             auto* view =
                 new EstimateConfirmedView({"Chicken curry", "2026-03-14",
                                            EstimateConfirmedView::Macros{462, 50.4, 33.6, 16.8}});
             layout->addWidget(view);
             QObject::connect(view, &EstimateConfirmedView::doneRequested, [&f] { ++f.counter; });
             dialog->resize(420, 640);
             Opened opened;
             opened.window = dialog;
             opened.returnIn = [view] { return buttonNamed(view, QObject::tr("Done")); };
             opened.acted = [&f] { return f.counter == 1; };
             return opened;
         }},
        {"Training type removal: an alert in the window; Return keeps the type, Remove is no "
         "default",
         [](Fixture& f) {
             f.world.backend.on(
                 "POST", "/api/tools/list-training-types",
                 FakeBackend::Response::json(200, R"({"types":[{"id":"a","name":"Row"}]})"));
             f.world.answer("/api/tools/remove-training-type", 200, {{"removed", true}});
             auto* model = new ManageTrainingTypesModel(&f.world.api, &f.world.clock, false, [] {});
             f.models.emplace_back(model);
             QWidget* window = f.host();
             auto* view = new ManageTrainingTypesView(model);
             QDialog* screen =
                 SheetOverlay::present(view, window, QStringLiteral("TrainingTypes"), {400, 500});
             // Without this wait the list could still be empty, and value(0) would quietly give a
             // default-made type with no name, so the alert would not ask about "Row".
             EXPECT_TRUE(waitUntil([model] { return !model->store().types().isEmpty(); }));
             // The window has to be active before the alert opens, because the Return below is
             // sent to the application's focus widget, and there is none while no window of the
             // application is active.
             QApplication::setActiveWindow(window);
             EXPECT_TRUE(QTest::qWaitForWindowActive(window));
             view->confirmRemoval(model->store().types().value(0));
             QPointer<MessageSheet> alert = view->removalDialog();
             EXPECT_NE(alert, nullptr);
             // A panel over the screen it asks for, not a window of its own.
             QPointer<QWidget> box = alert ? SheetOverlay::sheetOf(alert) : nullptr;
             EXPECT_TRUE(box && !box->isWindow());
             EXPECT_EQ(topPanel(window), box.data());
             EXPECT_TRUE(alert && alert->title() == QStringLiteral("Remove Row?"));
             // A Return before any Tab answers "Cancel": nothing is removed.
             if (QWidget* focus = QApplication::focusWidget())
                 QTest::keyClick(focus, Qt::Key_Return);
             // Three things together show that this Return was a plain "Cancel": the alert went
             // away, no removal was requested, and the screen that asked is the top panel again,
             // so the Return did not close that too.
             EXPECT_TRUE(waitUntil([box] { return box.isNull() || !box->isVisible(); }));
             EXPECT_TRUE(f.world.requestsTo("/api/tools/remove-training-type").empty());
             EXPECT_EQ(topPanel(window), screen);
             // The first Return closed the alert, so a second one is opened for the shared test to
             // walk. Both pointers are set anew before the callbacks copy them; the old ones went
             // with the first alert.
             view->confirmRemoval(model->store().types().value(0));
             alert = view->removalDialog();
             box = alert ? SheetOverlay::sheetOf(alert) : nullptr;
             Opened opened;
             opened.window = box;
             opened.returnIn = [alert] { return alert->button(QObject::tr("Cancel")); };
             opened.acted = [box] { return box.isNull() || !box->isVisible(); };
             opened.wrong = [&f] {
                 return !f.world.requestsTo("/api/tools/remove-training-type").empty();
             };
             return opened;
         }},
        {"ManualAddSheet: Return in the search field runs the AI search and keeps the sheet",
         [](Fixture& f) {
             // The food sheet has a world of its own with its own backend. Answers set on, or
             // requests read from, f.world would not be seen by this sheet, so everything in this
             // case goes through f.food.
             f.food = std::make_unique<FoodWorld>();
             f.food->backend.on("POST", "/api/tools/parse-food-search",
                                FakeBackend::Response::json(200, R"({"terms":[]})"));
             auto* presenter = f.own(new QWidget);
             presenter->resize(900, 700);
             presenter->show();
             // release() gives up the unique_ptr's ownership of the sheet as it is handed to
             // present. The sheet is looked up again from the dialog below, so the case needs no
             // pointer of its own to it before then.
             QDialog* dialog =
                 ManualAddSheet::present(f.food->makeSheet().release(), &f.photos, presenter);
             QPointer<QDialog> guard = dialog;
             auto* sheet = dialog->findChild<ManualAddSheet*>();
             Opened opened;
             opened.window = dialog;
             opened.returnIn = [sheet] { return sheet->searchField(); };
             opened.prepare = [sheet] {
                 QTest::keyClicks(sheet->searchField(), QStringLiteral("oats"));
             };
             opened.acted = [&f] {
                 return f.food->requestsTo("/api/tools/parse-food-search").size() == 1;
             };
             // A search must leave the sheet open, so for this case a closed dialog is the wrong
             // result. The QPointer lets the check run even if the dialog has been deleted.
             opened.wrong = [guard] { return guard.isNull() || !guard->isVisible(); };
             return opened;
         }},
        {"SlotSkipSheet: Return on a focused option runs it",
         [](Fixture& f) {
             f.world.answer("/api/tools/skip-slot", 200, {{"skipped", true}});
             QWidget* window = f.host();
             SlotSkipInputs in;
             in.slot = slotNamed(QStringLiteral("t"), DaySlotType::training,
                                 QStringLiteral("Evening run"));
             in.availableTargetTypes = {{"train", "Training", "More carbs", false, true},
                                        {"rest", "Rest", "Fewer carbs on days off", true, false}};
             in.date = f.world.today();
             // Skipping and moving are counted apart. Both are options of the same sheet, so a
             // Return that ran the wrong one, or two at once, would show in the second counter.
             in.onSkipped = [&f](SlotUndo) { ++f.counter; };
             in.onMove = [&f] { ++f.wrongCounter; };
             auto* button = new SlotSkipButton(
                 std::make_unique<SlotSkipButtonModel>(&f.world.api, in), window);
             button->setGeometry(20, 20, 240, 38);
             button->show();
             button->click();
             SlotSkipSheet* sheet = button->sheet();
             Opened opened;
             opened.window = topPanel(window);
             EXPECT_TRUE(sheet && opened.window && opened.window->isAncestorOf(sheet));
             opened.returnIn = [sheet] { return sheet->optionButtons().value(0); };
             opened.acted = [&f] { return f.counter == 1; };
             // Checked for exactly one request, not merely for more than one: the callback counted
             // above could be reached without a request having been sent, and this check refuses
             // that as well as a double skip.
             opened.wrong = [&f] {
                 return f.wrongCounter > 0 ||
                        f.world.requestsTo("/api/tools/skip-slot").size() != 1;
             };
             return opened;
         }},
        {"MealDeviationSheet: Return on a focused step changes the amount, never saves",
         [](Fixture& f) {
             f.world.answer("/api/tools/update-meal-entries", 200, {});
             f.world.answer("/api/tools/verify-meal-entries", 200, {});
             QWidget* window = f.host();
             MealDeviationSheet::Fields fields;
             fields.slot =
                 slotNamed(QStringLiteral("l"), DaySlotType::meal, QStringLiteral("Lunch"));
             fields.entries = {DayPlanEntry::fromJson(
                 JsonReader(DayJson::entry(QStringLiteral("a"), QStringLiteral("lunch"), 100, false,
                                           QStringLiteral("Rice"), 130)))};
             fields.date = f.world.today();
             // The three null services take the places that trainingCard fills with the clock, the
             // defaults and the scheduler; this sheet is given the api alone. The DayScreens here
             // is a temporary that is gone after this statement, while the sheet made through it
             // stays.
             QDialog* panel = MealDeviationSheet::present(
                                  window, fields,
                                  DayScreens({&f.world.api, nullptr, nullptr, nullptr, {}, {}, {}})
                                      .mealDeviations())
                                  .panel;
             auto* sheet = panel->findChild<MealDeviationSheet*>();
             // Read before a key is typed and copied into the check, which then looks for any
             // change of the total. It does not name a figure, so the case does not depend on the
             // size of a step.
             const QString before = sheet->totalLabel()->text();
             Opened opened;
             opened.window = panel;
             EXPECT_EQ(topPanel(window), panel);
             opened.returnIn = [sheet] { return sheet->entryButton("a", "plus"); };
             opened.acted = [sheet, before] { return sheet->totalLabel()->text() != before; };
             opened.wrong = [&f] {
                 // Changing an amount is local to the sheet. Both paths by which entries could be
                 // written are watched, since a Return that also triggered the sheet's main action
                 // might use either of them.
                 return !f.world.requestsTo("/api/tools/update-meal-entries").empty() ||
                        !f.world.requestsTo("/api/tools/verify-meal-entries").empty();
             };
             return opened;
         }},
        {"TrainingLinkPickerSheet: Return on \"Done\" links and closes",
         [](Fixture& f) {
             QWidget* window = f.host();
             TrainingLinkSummary::Inputs in;
             // The ids are the names in lower case, so "Run" gets the id "run". Both types share
             // one category.
             for (const char* id : {"Run", "Row"}) {
                 TrainingTypeItem type;
                 type.id = QString::fromLatin1(id).toLower();
                 type.name = QString::fromLatin1(id);
                 type.category = QStringLiteral("cardio");
                 in.types << type;
             }
             auto* control = new TrainingLinkControl(in, window);
             control->setGeometry(20, 20, 360, 44);
             control->show();
             QObject::connect(
                 control, &TrainingLinkControl::linkChosen,
                 [&f](const QStringList&, const std::optional<QString>&) { ++f.counter; });
             control->pill()->click();
             QPointer<QDialog> panel = control->picker();
             // Null if the picker did not open. The window of the returned Opened is then null
             // too, and the test stops on that before it calls returnIn, which uses this pointer
             // without a check.
             auto* sheet = panel ? panel->findChild<TrainingLinkPickerSheet*>() : nullptr;
             Opened opened;
             opened.window = panel;
             EXPECT_EQ(topPanel(window), panel.data());
             opened.returnIn = [sheet] { return sheet->doneButton(); };
             opened.acted = [&f, panel] { return f.counter == 1 && panel.isNull(); };
             return opened;
         }},
        {"GenderSelectSheet: Return on the focused close control closes the sheet",
         [](Fixture& f) {
             QWidget* window = f.host();
             auto* sheet = new GenderSelectSheet(
                 std::make_unique<GenderSelectModel>(&f.world.dayState, &f.world.api, nullptr));
             QPointer<QDialog> panel =
                 SheetOverlay::present(sheet, window, QStringLiteral("GenderSelectPanel"));
             Opened opened;
             opened.window = panel;
             EXPECT_EQ(topPanel(window), panel.data());
             opened.returnIn = [sheet] { return sheet->closeButton(); };
             opened.acted = [panel] { return panel.isNull() || !panel->isVisible(); };
             // Closing must not save: a Return that landed on an option of the sheet would also
             // make it go away, and this request is what would tell the two apart.
             opened.wrong = [&f] {
                 return !f.world.requestsTo("/api/tools/set-user-profile").empty();
             };
             return opened;
         }},
        {"CatchUpSheet: Return on \"Yes it was\" logs the meal, never skips it",
         [](Fixture& f) {
             // The same lunch slot goes in twice, as a slot of the day and under "catchUpSlots".
             // The entry belongs to "lunch" as well, so that the card has a planned meal that can
             // be confirmed.
             QJsonArray catchUp{DayJson::meal("l", "Lunch")};
             QJsonObject day =
                 DayJson::day(f.world.today(), catchUp,
                              {DayJson::entry("l1", QStringLiteral("lunch"), 200, false,
                                              QStringLiteral("Rice bowl"), 160)});
             day.insert("catchUpSlots", catchUp);
             f.world.show(day);
             f.world.backend.on("POST", "/api/tools/skip-slot",
                                FakeBackend::Response::json(200, R"({"skipped":true})"));
             QWidget* window = f.host();
             auto model = std::make_unique<CatchUpSheetModel>(
                 CatchUpSheetModel::Services{&f.world.dayState, &f.world.api, &f.world.scheduler,
                                             &f.world.clock},
                 f.world.today(), [](const QString&) {}, [] {});
             // Seeded before the model is moved into the sheet: after the move this pointer is
             // empty. The card is looked up straight after presenting, so the model has to know
             // its slots by then.
             model->seed();
             QPointer<QDialog> panel =
                 SheetOverlay::present(new CatchUpSheet(std::move(model), {}), window,
                                       QStringLiteral("CatchUpDialog"), QSize(420, 640));
             auto* card = panel->findChild<CatchUpMealCard*>();
             EXPECT_NE(card, nullptr);
             // Requests sent while the sheet was set up must not count as the logging, so the
             // number so far is kept and the check asks for more than that. Which path the new
             // request takes is left open, except that it must not be the skip.
             const std::size_t before = f.world.backend.requestCount();
             Opened opened;
             opened.window = panel;
             opened.returnIn = [card] { return card->confirmButton(); };
             opened.acted = [&f, before] { return f.world.backend.requestCount() > before; };
             opened.wrong = [&f] { return !f.world.requestsTo("/api/tools/skip-slot").empty(); };
             return opened;
         }},
        {"PreferredFoodsEditor: Return in the field adds the food once",
         [](Fixture& f) {
             auto* store = new ProfileStore(&f.world.api);
             f.models.emplace_back(store);
             // Starts from a profile without any foods, so that the list afterwards can be
             // compared as a whole. A list that held "Kale" twice, or something else beside it,
             // would not be equal to the one-item list below.
             store->setProfile(UserProfile{std::nullopt, std::nullopt, {}});
             f.world.backend.on("PUT", "/api/user/profile", FakeBackend::Response::json(200, "{}"));
             auto* dialog = f.own(new QDialog);
             auto* layout = new QVBoxLayout(dialog);
             auto* editor = new PreferredFoodsEditor(
                 std::make_unique<PreferredFoodsModel>(store, &f.world.api));
             layout->addWidget(editor);
             dialog->resize(420, 300);
             Opened opened;
             opened.window = dialog;
             opened.returnIn = [editor] { return editor->field(); };
             opened.prepare = [editor] {
                 QTest::keyClicks(editor->field(), QStringLiteral("Kale"));
             };
             opened.acted = [editor] {
                 return editor->model().foods() == QStringList{QStringLiteral("Kale")};
             };
             opened.wrong = [dialog] { return !dialog->isVisible(); };
             return opened;
         }},
        {"CheckupFieldConfigView: Return on \"Save\" saves the fields, stacked over the form",
         [](Fixture& f) {
             f.world.answer("/api/tools/list-training-types", 200, {{"types", QJsonArray{}}});
             f.world.answer("/api/checkup/field-config", 200, {});
             QJsonObject day = DayJson::day(f.world.today());
             // Two fields are defined, and the wait further down counts two rows in the editor. A
             // field added or taken out here needs that number changed with it.
             day.insert("checkupFieldDefs",
                        QJsonObject{{"source", "sheet"},
                                    {"fields", QJsonArray{QJsonObject{{"key", "sleep"},
                                                                      {"label", "Sleep"},
                                                                      {"inputKind", "number"},
                                                                      {"required", false}},
                                                          QJsonObject{{"key", "mood"},
                                                                      {"label", "Mood"},
                                                                      {"inputKind", "text"},
                                                                      {"slot", "both"},
                                                                      {"required", false}}}}});
             f.world.show(day);
             QWidget* window = f.host();
             auto* model =
                 new CheckupFormModel(&f.world.api, &f.world.clock, &f.world.scheduler,
                                      &f.world.dayState, f.world.today(), std::nullopt, {});
             auto* form = new CheckupFormSheet(
                 {f.world.today(), std::nullopt, std::nullopt, {}, std::nullopt}, model);
             QPointer<QDialog> formPanel =
                 SheetOverlay::present(form, window, QStringLiteral("CheckupFormPanel"));
             auto* configure = form->findChild<QPushButton*>("CheckupConfigureFields");
             EXPECT_NE(configure, nullptr);
             if (configure)
                 configure->click();
             // The editor opens on top of the form, so the top panel must now be a different one.
             // Were the click to open nothing, this would still be the form's panel, and the check
             // on the next line would say so.
             QPointer<QDialog> panel = topPanel(window);
             EXPECT_NE(panel.data(), formPanel.data());
             auto* editor = panel ? panel->findChild<CheckupFieldConfigView*>() : nullptr;
             EXPECT_NE(editor, nullptr);
             // A change to save: the first field is asked for morning and evening.
             EXPECT_TRUE(waitUntil([editor] { return editor && editor->list()->count() == 2; }));
             if (editor && editor->list()->count() > 0) {
                 // The chips are found by type inside the first row's widget, and the third is
                 // clicked only if there are exactly three. With any other number nothing is
                 // changed, and the wait for an enabled Save below then fails instead of the wrong
                 // chip being pressed.
                 auto chips = editor->list()
                                  ->itemWidget(editor->list()->item(0))
                                  ->findChildren<QuickLogChip*>();
                 if (chips.size() == 3)
                     chips[2]->click();
             }
             // Save becomes the target of Return, and Tab stops at enabled controls only. The case
             // therefore waits until the change has enabled the button before handing over to the
             // walk.
             EXPECT_TRUE(
                 waitUntil([editor] { return editor && editor->saveButton()->isEnabled(); }));
             Opened opened;
             opened.window = panel;
             opened.returnIn = [editor] { return editor->saveButton(); };
             opened.acted = [&f] {
                 return f.world.requestsTo("/api/checkup/field-config").size() == 1;
             };
             // Saving closes the editor, never the form under it.
             opened.wrong = [formPanel] { return formPanel.isNull() || !formPanel->isVisible(); };
             return opened;
         }},
        {"TrainingTypeFormSheet: Return on \"Add type\" adds the type once",
         [](Fixture& f) {
             f.world.backend.on(
                 "POST", "/api/tools/list-training-types",
                 FakeBackend::Response::json(200, R"({"types":[{"id":"a","name":"Row"}]})"));
             f.world.answer("/api/tools/add-training-type", 200,
                            {{"type", QJsonObject{{"id", "s"}, {"name", "Swim"}}}});
             QWidget* window = f.host();
             auto* model = new ManageTrainingTypesModel(&f.world.api, &f.world.clock, false, [] {});
             f.models.emplace_back(model);
             auto* view = new ManageTrainingTypesView(model, window);
             view->setGeometry(0, 0, 800, 600);
             view->show();
             EXPECT_TRUE(waitUntil([model] { return !model->store().types().isEmpty(); }));
             view->addButton()->click();
             QPointer<QDialog> panel = view->form();
             EXPECT_EQ(topPanel(window), panel.data());
             auto* sheet = panel ? panel->findChild<TrainingTypeFormSheet*>() : nullptr;
             EXPECT_NE(sheet, nullptr);
             // Typed while the sheet is being opened and not in prepare: prepare runs after Tab
             // has reached the target, which is the button here and not the name field. The name
             // also stays in the field during the walks that come before Return.
             if (sheet)
                 QTest::keyClicks(sheet->nameField(), QStringLiteral("Swim"));
             Opened opened;
             opened.window = panel;
             opened.returnIn = [sheet] { return sheet->primaryButton(); };
             opened.acted = [&f] {
                 return f.world.requestsTo("/api/tools/add-training-type").size() == 1;
             };
             opened.wrong = [&f] {
                 return f.world.requestsTo("/api/tools/add-training-type").size() > 1;
             };
             return opened;
         }},
        {"TrainingTypeListSheet: Return on a focused type ticks it",
         [](Fixture& f) {
             QWidget* window = f.host();
             UpNextTrainingCard* card = trainingCard(f, window);
             static_cast<QAbstractButton*>(card->addTile())->click();
             QPointer<QDialog> panel = card->typeListSheet();
             EXPECT_EQ(topPanel(window), panel.data());
             auto* list = panel ? panel->findChild<TrainingTypeListSheet*>() : nullptr;
             EXPECT_TRUE(list && list->row("t-squat"));
             Opened opened;
             opened.window = panel;
             opened.returnIn = [list] { return list->row("t-squat"); };
             opened.acted = [card] {
                 return card->model()->selectedIds().contains(QStringLiteral("t-squat"));
             };
             // Ticking a type must leave the list open, unlike the pickers in this table that
             // close on a choice, so for this case a closed panel is the wrong outcome.
             opened.wrong = [panel] { return panel.isNull() || !panel->isVisible(); };
             return opened;
         }},
        {"TrainingFocusPicker: Return on a focused focus saves it",
         [](Fixture& f) {
             QWidget* window = f.host();
             UpNextTrainingCard* card = trainingCard(f, window);
             card->changeFocusButton()->click();
             QPointer<QDialog> panel = card->focusPicker();
             EXPECT_EQ(topPanel(window), panel.data());
             Opened opened;
             opened.window = panel;
             // Takes the second row, and gives null when there are fewer than two, which the test
             // reports as a failure before it presses a key. The rows are looked up when asked
             // for, so nothing is kept from before the walks.
             opened.returnIn = [panel] {
                 const auto rows = panel->findChildren<QRadioButton*>();
                 return rows.size() > 1 ? rows[1] : nullptr;
             };
             opened.acted = [&f] {
                 return f.world.requestsTo("/api/tools/update-day-slot").size() == 1;
             };
             opened.wrong = [&f] {
                 return f.world.requestsTo("/api/tools/update-day-slot").size() > 1;
             };
             return opened;
         }},
        {"TrainingTimeEditor: Return on \"Save time\" saves the time and closes",
         [](Fixture& f) {
             QWidget* window = f.host();
             UpNextTrainingCard* card = trainingCard(f, window);
             card->changeTimeButton()->click();
             QPointer<QDialog> panel = card->timeEditor();
             EXPECT_EQ(topPanel(window), panel.data());
             Opened opened;
             opened.window = panel;
             opened.returnIn = [panel] {
                 return panel->findChild<QPushButton*>(QStringLiteral("SaveTime"));
             };
             opened.acted = [&f, panel] {
                 return f.world.requestsTo("/api/tools/update-day-slot").size() == 1 &&
                        panel.isNull();
             };
             opened.wrong = [&f] {
                 return f.world.requestsTo("/api/tools/update-day-slot").size() > 1;
             };
             return opened;
         }},
        {"WeightHealthPushSheet: Return on \"Done\" closes; the push is off without a store",
         [](Fixture& f) {
             QWidget* window = f.host();
             auto* service = new HealthKitService(&f.health);
             f.models.emplace_back(service);
             // The weight is dated one day before the world's clock, and the sheet gets that same
             // clock's time as its present. The difference stays one day on whatever date the test
             // is run.
             const QDateTime logged = f.world.clock.now().addDays(-1);
             auto* push = new WeightHealthPushModel(service, 72.4, logged);
             auto* sheet = new WeightHealthPushSheet(push, f.world.clock.now());
             // The sheet becomes the owner of the model, so closing the panel takes both. It is
             // done after both exist because the sheet needs the model in its constructor.
             push->setParent(sheet);
             // Presented as the weight history presents it.
             QPointer<QDialog> panel = SheetOverlay::present(
                 sheet, window, QStringLiteral("WeightHealthPushDialog"), QSize(380, 320));
             EXPECT_EQ(topPanel(window), panel.data());
             EXPECT_FALSE(sheet->pushButton()->isEnabled());
             Opened opened;
             opened.window = panel;
             opened.returnIn = [sheet] { return sheet->doneButton(); };
             opened.acted = [panel] { return panel.isNull() || !panel->isVisible(); };
             return opened;
         }},
        {"GoogleConnectWait: Return on \"Cancel\" stops waiting for the browser",
         [](Fixture& f) {
             f.world.backend.on(
                 "POST", "/api/google/prepare",
                 FakeBackend::Response::json(200, R"({"url":"https://accounts.example/consent"})"));
             f.sheets = std::make_unique<SheetWorld>(f.world);
             MentorSheetStore* store = f.sheets->store.get();
             QWidget* window = f.host();
             auto* section = new MentorSheetSection(f.sheets->screens.sectionModel(store), window);
             section->setGeometry(0, 0, 420, 400);
             section->show();
             store->connectGoogle();
             // The wait panel belongs to the state in which the store is waiting for the browser,
             // which is reached after the prepare request has been answered. Looking for the top
             // panel before that could find none.
             EXPECT_TRUE(waitUntil([store] { return store->isAwaitingBrowser(); }));
             QPointer<QDialog> panel = topPanel(window);
             EXPECT_TRUE(panel && panel->objectName() == QStringLiteral("GoogleConnectWait"));
             Opened opened;
             opened.window = panel;
             opened.returnIn = [panel] { return buttonNamed(panel, QObject::tr("Cancel")); };
             // Both halves are needed: a panel that closes while the store goes on waiting would
             // look right on screen, but nothing would have been cancelled.
             opened.acted = [store, panel] {
                 return !store->isAwaitingBrowser() && (panel.isNull() || !panel->isVisible());
             };
             return opened;
         }},
        {"MentorSheetRemoveAlert: an alert in the window; Return on a focused \"Remove\" "
         "unlinks",
         [](Fixture& f) {
             f.sheets = std::make_unique<SheetWorld>(f.world);
             f.world.backend.on("GET", "/api/google/status",
                                FakeBackend::Response::json(
                                    200,
                                    R"({"connected":true,"hasFile":true,"fileName":"Coach log",)"
                                    R"("spreadsheetId":"abc123","syncStatus":"active",)"
                                    R"("scopeMigrationRequired":false})"));
             f.world.backend.on("POST", "/api/tools/disconnect-mentor-sheet",
                                FakeBackend::Response::json(200, "{}"));
             MentorSheetStore* store = f.sheets->store.get();
             QWidget* window = f.host();
             auto* section = new MentorSheetSection(f.sheets->screens.sectionModel(store), window);
             section->setGeometry(0, 0, 420, 400);
             section->show();
             QApplication::setActiveWindow(window);
             EXPECT_TRUE(QTest::qWaitForWindowActive(window));
             QAbstractButton* remove = nullptr;
             // The button depends on the status that comes from the backend, so it is looked up
             // afresh on each try until it is there, visible and enabled. The pointer is captured
             // by reference and keeps the last result for the clicks below.
             EXPECT_TRUE(waitUntil([&] {
                 remove = section->button(QStringLiteral("Remove"));
                 return remove && remove->isVisible() && remove->isEnabled();
             }));
             // ASSERT_ cannot be used in a lambda that returns an Opened. An empty one has a null
             // window, which makes the shared test fail at its first check instead of clicking a
             // null button here.
             if (!remove)
                 return Opened{};
             QTest::mouseClick(remove, Qt::LeftButton);
             EXPECT_TRUE(waitUntil([section] { return section->removeAlert() != nullptr; }));
             QPointer<MessageSheet> alert = section->removeAlert();
             QPointer<QWidget> panel = alert ? SheetOverlay::sheetOf(alert) : nullptr;
             // Inside the window over its scrim, with the texts it always had.
             EXPECT_TRUE(panel && !panel->isWindow());
             EXPECT_EQ(topPanel(window), panel.data());
             EXPECT_TRUE(alert && alert->title() == QStringLiteral("Remove mentor sheet?"));
             EXPECT_TRUE(alert &&
                         alert->text() == QStringLiteral("Data already written to your "
                                                         "sheet stays. This just unlinks "
                                                         "it. You can reconnect anytime."));
             // A Return before any Tab is "Cancel": the sheet stays linked.
             if (QWidget* focus = QApplication::focusWidget())
                 QTest::keyClick(focus, Qt::Key_Return);
             EXPECT_TRUE(waitUntil([panel] { return panel.isNull() || !panel->isVisible(); }));
             // The alert may be gone before a request sent by the same key has been recorded. The
             // short wait gives a disconnect that should not happen the time to be seen by the
             // next line.
             QTest::qWait(50);
             EXPECT_TRUE(f.world.requestsTo("/api/tools/disconnect-mentor-sheet").empty());
             // The first alert was answered, so the same button opens a second one for the shared
             // test. The pointers are filled again afterwards, and the callbacks below copy the
             // new values.
             QTest::mouseClick(remove, Qt::LeftButton);
             EXPECT_TRUE(waitUntil([section] { return section->removeAlert() != nullptr; }));
             alert = section->removeAlert();
             panel = alert ? SheetOverlay::sheetOf(alert) : nullptr;
             Opened opened;
             opened.window = panel;
             opened.returnIn = [alert] { return alert->button(QObject::tr("Remove")); };
             // Here the destructive button is the one to act, because Tab took the user to it. The
             // count covers the whole case, so exactly one request also confirms that the earlier
             // Return on the alert sent none.
             opened.acted = [&f, panel] {
                 return f.world.requestsTo("/api/tools/disconnect-mentor-sheet").size() == 1 &&
                        (panel.isNull() || !panel->isVisible());
             };
             return opened;
         }},
        {"SpreadsheetPickerSheet: Return on a focused spreadsheet picks it",
         [](Fixture& f) {
             f.world.backend.on("POST", "/api/google/token",
                                FakeBackend::Response::json(200, R"({"accessToken":"drive"})"));
             f.world.backend.on(
                 "GET", "/drive/v3/files",
                 FakeBackend::Response::json(
                     200, R"({"files":[{"id":"a","name":"Coach log","modifiedTime":)"
                          R"("2026-03-07T08:00:00Z"},{"id":"b","name":"Training journal"}]})"));
             f.world.backend.on("POST", "/api/google/confirm-file",
                                FakeBackend::Response::json(200, "{}"));
             f.sheets = std::make_unique<SheetWorld>(f.world);
             MentorSheetStore* store = f.sheets->store.get();
             QWidget* window = f.host();
             auto* section = new MentorSheetSection(f.sheets->screens.sectionModel(store), window);
             section->setGeometry(0, 0, 420, 400);
             section->show();
             // The pick goes straight on to the review, so that nothing of it
             // still waits when the test ends.
             store->setReviewDelay(std::chrono::milliseconds(0));
             store->beginPick();
             SpreadsheetPickerSheet* sheet = nullptr;
             // Waits for the row of "b", the second file of the answer, though "a" is the one
             // picked: when the last row is there, the list has been filled. The sheet is looked
             // up on each try, as it may come up later than the call that begins the pick.
             EXPECT_TRUE(waitUntil([window, &sheet] {
                 SheetPanel* top = topPanel(window);
                 sheet = top ? top->findChild<SpreadsheetPickerSheet*>() : nullptr;
                 return sheet && sheet->row(QStringLiteral("b"));
             }));
             Opened opened;
             opened.window = topPanel(window);
             opened.returnIn = [sheet] { return sheet->row(QStringLiteral("a")); };
             // A count of one does not say which file was sent, so the body is read as well: the
             // id must be "a", the row that had the ring. The order in the condition matters,
             // since sent[0] may be read only once the size is known to be one.
             opened.acted = [&f, store] {
                 const auto sent = f.world.requestsTo("/api/google/confirm-file");
                 return !store->isPicking() && sent.size() == 1 &&
                        DayScreenWorld::bodyOf(sent[0]).value("fileId") == QStringLiteral("a");
             };
             return opened;
         }},
    };
    return cases;
}

// Used for the parameterised walk and also for the plain TEST_F cases below. GetParam() is valid
// in the former only, so a TEST_F on this class must not call it.
class KeyboardWalkTest : public KeyboardWalkFixture {};

// Shows the sheet, checks its layout, walks it with Tab and with the mouse, and presses Return
// last. Return has to come last because in many cases it closes the sheet, after which there would
// be nothing left to walk.
TEST_P(KeyboardWalkTest, TabFollowsReadingOrderWithTheRingAndReturnRunsThePrimaryAction) {
    const SheetCase& sheet = sheets().at(GetParam());
    SCOPED_TRACE(sheet.name);
    // Declared before Opened, so it is destroyed after it: the callbacks refer to this fixture and
    // must not outlive it.
    Fixture fixture;
    Opened opened = sheet.open(fixture);
    ASSERT_NE(opened.window, nullptr);
    // The sheet: a window of its own, or a panel inside one.
    QWidget* scope = opened.window;
    // For a dialog that is a window itself this is the same widget; for a panel it is the host
    // around it. Showing and activating must be done on the window, while the walks stay within
    // the scope, so that controls behind a panel are not counted as its own.
    QWidget* window = scope->window();
    window->show();
    QApplication::setActiveWindow(window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));

    // A panel inside the window fits it and clips nothing, in either scheme.
    if (auto* panel = qobject_cast<SheetPanel*>(scope)) {
        // The panel's geometry is in its parent's coordinates, so it is compared with a rectangle
        // at 0,0 of the parent's size. A panel that sticks out on any side by a single pixel is
        // not contained and fails.
        EXPECT_TRUE(QRect(QPoint(), panel->parentWidget()->size()).contains(panel->geometry()));
        const QStringList faults = LayoutCheck::faultsInEitherScheme(panel);
        EXPECT_TRUE(faults.isEmpty()) << qPrintable(faults.join(QStringLiteral("\n  ")));
    }

    walkTabs(scope, rings);
    // A failed ASSERT_ inside a helper returns from that helper only. Without this check the test
    // would go on from an unknown focus and report follow-up failures.
    if (HasFatalFailure())
        return;
    walkWithTheMouse(scope, rings);

    // Return where the case says: reached with Tab, so the ring shows it.
    QWidget* target = opened.returnIn();
    ASSERT_NE(target, nullptr);
    // Tab comes before prepare, so the field or button is reached the way a user would reach it,
    // and what prepare types goes into a control that has the focus. Tabbing again after typing
    // would move away from the target.
    tabTo(scope, target);
    ASSERT_TRUE(target->hasFocus()) << describe(target).toStdString();
    ASSERT_TRUE(rings.isDrawnAround(target));
    opened.prepare();
    press(Qt::Key_Return);
    // Saves and closings are asynchronous, so the expected effect gets up to two seconds. The
    // unwanted ones have no moment to wait for; they are checked once, 50 ms after the expected
    // effect, which is enough to catch a second reaction to the same key.
    EXPECT_TRUE(QTest::qWaitFor(opened.acted, 2000));
    QTest::qWait(50);
    EXPECT_FALSE(opened.wrong());
}

// The parameter is the position in the table, not the case itself, so a case put in the middle
// moves the numbers of those after it. The names do not move, as they are made from the case's
// text.
INSTANTIATE_TEST_SUITE_P(EverySheet, KeyboardWalkTest, ::testing::Range(0, int(sheets().size())),
                         [](const ::testing::TestParamInfo<int>& info) {
                             QString name = QString::fromLatin1(sheets().at(info.param).name);
                             // "AmountEditSheet: Return saves..." becomes "AmountEditSheet", and
                             // "Training type removal: ..." becomes "Trainingtyperemoval".
                             // GoogleTest takes letters, digits and underscores here, so the colon
                             // and what follows it have to go. A name without a colon would be
                             // kept whole.
                             name = name.left(name.indexOf(QLatin1Char(':')));
                             return name.remove(QLatin1Char(' ')).toStdString();
                         });

// A class of its own because an instantiation applies to every TEST_P of its suite: on the same
// class, both tests would be run with both ranges, and the numbers of one list would be used to
// index the other.
class ShellSheetWalkTest : public KeyboardWalkTest {};

// Every sheet the shell presents from its flags, as it presents it at 800x600:
// Tab goes round the panel in reading order with the ring; no button is a
// default that a Return typed in a field would run; a Return on the first
// button reached with Tab presses that button and no other.
TEST_P(ShellSheetWalkTest, TabGoesRoundThePanelAndReturnPressesOnlyTheRingedButton) {
    const ShellSheet sheet = shellSheets().at(GetParam());
    SCOPED_TRACE(shellSheetName(sheet).toStdString());
    SignedInWindow world({800, 600}, QJsonObject{{"date", "2026-03-14"}});
    ASSERT_TRUE(world.waitForShell());
    ASSERT_TRUE(QTest::qWaitForWindowActive(world.window.get()));
    // Opened by its flag in the store and not by a click, so the same code serves all the sheets
    // of the list, whatever control in the shell leads to them.
    world.services->appStore().setSheetOpen(sheet, true);
    SheetPanel* panel = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        SheetOverlay* overlay = SheetOverlay::find(world.shell());
        panel = overlay ? overlay->top() : nullptr;
        return panel != nullptr;
    }));
    // What the sheet loads as it opens has come in and been laid out, and
    // nothing it built flashed up as a window of its own and took the
    // keyboard from the app's window.
    EXPECT_TRUE(LayoutCheck::waitUntilSettled(panel));
    // Compared as an ASSERT because the keys that follow go to the active window: if another
    // window had taken over, the walk would say nothing about this panel.
    ASSERT_EQ(QApplication::activeWindow(), world.window.get())
        << describe(QApplication::activeWindow()).toStdString();

    walkTabs(panel, rings);
    if (HasFatalFailure())
        return;
    walkWithTheMouse(panel, rings);
    // Qt turns autoDefault on for push buttons inside a dialog, and a dialog lets Return in a line
    // edit click such a button. Each button of the panel must therefore have both flags off,
    // including those that are not Tab stops.
    for (QPushButton* button : panel->findChildren<QPushButton*>())
        EXPECT_FALSE(button->isDefault() || button->autoDefault())
            << describe(button).toStdString();

    QAbstractButton* first = nullptr;
    // Goes through the stops in Tab order and takes the first button that is not checkable. A
    // panel may have none, in which case the test ends after the walks without trying Return.
    for (QWidget* stop : KeyboardPolicy::tabStops(panel)) {
        auto* button = qobject_cast<QAbstractButton*>(stop);
        if (button && !button->isCheckable()) {
            first = button;
            break;
        }
    }
    if (!first)
        return;
    // A QSignalSpy is a QObject and cannot be copied or moved, so the vector holds pointers to
    // them. All spies exist before the tabbing starts, so a click that the tabbing itself caused
    // would be counted too, and the single click expected below would not match.
    std::vector<std::unique_ptr<QSignalSpy>> others;
    for (QAbstractButton* button : panel->findChildren<QAbstractButton*>())
        if (button != first)
            others.push_back(std::make_unique<QSignalSpy>(button, &QAbstractButton::clicked));
    QSignalSpy clicked(first, &QAbstractButton::clicked);
    tabTo(panel, first);
    ASSERT_TRUE(first->hasFocus()) << describe(first).toStdString();
    press(Qt::Key_Return);
    EXPECT_EQ(clicked.count(), 1) << describe(first).toStdString();
    for (const auto& spy : others)
        EXPECT_EQ(spy->count(), 0);
}

INSTANTIATE_TEST_SUITE_P(EveryShellSheet, ShellSheetWalkTest,
                         ::testing::Range(0, int(shellSheets().size())),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return shellSheetName(shellSheets().at(info.param)).toStdString();
                         });

// The chat screen at 1100x760 with the day's cards: Tab reaches every control
// on screen once, the day's column in reading order (the active dinner card's
// buttons among them) and then the chat's, composer last; every stop is in
// view with its ring, and the shut drawer and closed panels are never reached.
TEST_F(KeyboardWalkTest, TheChatScreenTabsInReadingOrderThroughTheActiveCard) {
    // The day is dated by the machine's clock and not by a fixed date, so the plan shown is the
    // one for the real today on whatever day the test runs.
    const QString today = QDate::currentDate().toString(Qt::ISODate);
    // Breakfast and the workout are done, so dinner is the first slot still to come and the one
    // shown as the active card; the check for its "Skip Dinner today" button rests on that. "Wind
    // down" is a later slot and is used further down as the row to click.
    QJsonArray slotList{
        DayJson::meal("b", "Breakfast", "done", QStringLiteral("08:00")),
        DayJson::slot("w", "training", "Workout", "done", std::nullopt, QStringLiteral("17:00")),
        DayJson::meal("d", "Dinner", "upcoming", QStringLiteral("19:00")),
        DayJson::slot("c", "checkup", "Evening check-in", "upcoming", std::nullopt,
                      QStringLiteral("21:00")),
        DayJson::slot("n", "winddown", "Wind down", "upcoming", std::nullopt,
                      QStringLiteral("22:00")),
    };
    QJsonArray entries{
        DayJson::entry("e1", QStringLiteral("dinner"), 150, false, QStringLiteral("Broccoli"), 34),
        DayJson::entry("e2", QStringLiteral("dinner"), 180, false, QStringLiteral("Chicken breast"),
                       165)};
    SignedInWindow world({1100, 760}, DayJson::day(today, slotList, entries));
    ASSERT_TRUE(world.waitForShell());
    ASSERT_TRUE(QTest::qWaitForWindowActive(world.window.get()));
    world.shell()->buildNow();
    QWidget* window = world.window.get();
    EXPECT_TRUE(LayoutCheck::waitUntilSettled(window));
    ASSERT_FALSE(world.services->appStore().drawerOpen());

    const QList<QWidget*> stops = KeyboardPolicy::tabStops(window);
    const QList<QWidget*> onScreen = controls(window);
    // Compared as sets first, so that a control which Tab misses and a stop which is not on screen
    // both fail here, whatever the order. The order is checked on its own afterwards, one column
    // at a time.
    EXPECT_EQ(QSet<QWidget*>(stops.cbegin(), stops.cend()),
              QSet<QWidget*>(onScreen.cbegin(), onScreen.cend()))
        << "Tab stops:\n  " << describe(stops).toStdString() << "\ncontrols:\n  "
        << describe(onScreen).toStdString();
    // Each column in reading order, the day's before the chat's.
    QList<QWidget*> ordered;
    for (QWidget* pane : {world.shell()->dayPane(), world.shell()->chatPanel()}) {
        QList<QWidget*> inPane;
        for (QWidget* stop : stops)
            if (pane->isAncestorOf(stop))
                inPane << stop;
        QList<QWidget*> reading = inPane;
        // A stable sort leaves controls that neither read before the other in the order Tab gave
        // them. Such ties can then not fail the comparison; only a real step backwards does.
        std::stable_sort(reading.begin(), reading.end(), readsBefore);
        EXPECT_EQ(inPane, reading) << "Tab went:\n  " << describe(inPane).toStdString()
                                   << "\nreading order:\n  " << describe(reading).toStdString();
        ordered += inPane;
    }
    for (QWidget* stop : stops)
        EXPECT_FALSE(world.shell()->drawer()->isAncestorOf(stop)) << describe(stop).toStdString();
    // The active dinner card's own buttons are stops.
    QStringList names;
    for (QWidget* stop : stops)
        names << describe(stop);
    EXPECT_TRUE(names.join(u'\n').contains(QStringLiteral("Skip Dinner today")))
        << names.join(u'\n').toStdString();

    // From the composer, Tab goes round the screen in that order, each stop
    // in view with the ring drawn around it.
    QWidget* composer = nullptr;
    // The composer is recognised by its class name, through the meta object, and the last match
    // wins. Renaming the class so that "Composer" is no longer in it would make the next check
    // fail.
    for (QWidget* stop : stops)
        if (QString::fromLatin1(stop->metaObject()->className()).contains(u"Composer"))
            composer = stop;
    ASSERT_NE(composer, nullptr);
    composer->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(QTest::qWaitFor([&] { return composer->hasFocus(); }, 1000));
    const qsizetype from = stops.indexOf(composer);
    // Starts one past the composer and wraps round with the remainder. With five stops and the
    // composer at 4, the Tabs must reach 0, 1, 2, 3 and then 4 again, so the loop visits each stop
    // once and ends where it began.
    for (qsizetype i = 1; i <= stops.size(); ++i) {
        press(Qt::Key_Tab);
        QWidget* focus = QApplication::focusWidget();
        ASSERT_EQ(focus, stops.at((from + i) % stops.size())) << describe(focus).toStdString();
        // Having the focus is not enough: a control scrolled out of its area or covered by its
        // parent's edge has an empty visible region although it is not hidden.
        EXPECT_FALSE(focus->visibleRegion().isEmpty())
            << "out of view: " << describe(focus).toStdString();
        EXPECT_TRUE(rings.isDrawnAround(focus)) << describe(focus).toStdString();
    }
    walkWithTheMouse(window, rings);

    // A later slot's row clicked opens the slot in place of the row: the
    // focus goes to the composer, no ring shows, and the chat does not
    // scroll; the next Tab goes on with the ring.
    LaterSlotRow* row = nullptr;
    for (LaterSlotRow* later : window->findChildren<LaterSlotRow*>())
        if (later->isVisible() && later->accessibleName().contains(u"Wind down"))
            row = later;
    ASSERT_NE(row, nullptr);
    QList<int> chatBars;
    // The position of every scroll area in the chat panel is kept in a list. The same search after
    // the click must give an equal list, so an area that appeared or vanished fails the comparison
    // just like one that moved.
    for (QAbstractScrollArea* area :
         world.shell()->chatPanel()->findChildren<QAbstractScrollArea*>())
        chatBars << area->verticalScrollBar()->value();
    QTest::mouseClick(row, Qt::LeftButton);
    QTest::qWait(100);
    QWidget* focus = QApplication::focusWidget();
    EXPECT_EQ(focus, composer) << describe(focus).toStdString();
    // ring() may be null, which counts as no ring, so it is tested before it is asked whether it
    // is hidden.
    EXPECT_TRUE(!rings.ring() || rings.ring()->isHidden())
        << "ring around " << describe(rings.target()).toStdString();
    QList<int> chatBarsAfter;
    for (QAbstractScrollArea* area :
         world.shell()->chatPanel()->findChildren<QAbstractScrollArea*>())
        chatBarsAfter << area->verticalScrollBar()->value();
    EXPECT_EQ(chatBarsAfter, chatBars);
    QTest::keyClick(focus ? focus : window, Qt::Key_Tab);
    EXPECT_TRUE(rings.isDrawnAround(QApplication::focusWidget()));
    // (The day's last control, which opening the drawer leaves in place.)
    QWidget* lastInDay = nullptr;
    // The stops are asked for again and not taken from the earlier list: the click replaced a row
    // of the day, so that list may hold a widget that no longer exists. The last match is kept,
    // which is the day's last control in Tab order.
    for (QWidget* stop : KeyboardPolicy::tabStops(window))
        if (world.shell()->dayPane()->isAncestorOf(stop))
            lastInDay = stop;
    ASSERT_NE(lastInDay, nullptr);
    tabTo(window, lastInDay);

    // The drawer opened over the day: the ring of the day's control, which
    // keeps the focus, is not drawn over it.
    QPointer<QWidget> inDay = QApplication::focusWidget();
    ASSERT_TRUE(inDay && world.shell()->dayPane()->isAncestorOf(inDay))
        << describe(inDay).toStdString();
    world.services->appStore().setDrawerOpen(true);
    QTest::qWait(600);
    // (Opening it may move the focus: the ring is put back on the day's
    // control as the keyboard would show it.)
    ASSERT_TRUE(inDay && inDay->isVisible()) << describe(inDay).toStdString();
    inDay->setFocus(Qt::OtherFocusReason);
    // Asks for the ring outright, so the check that follows cannot pass merely because the focus
    // change gave no ring: it is wanted on the control, and must still not be drawn while the
    // drawer lies over it.
    rings.reveal(inDay);
    QTest::qWait(150);
    EXPECT_FALSE(rings.isDrawnAround(inDay)) << "the ring shows over the open drawer";
    world.services->appStore().setDrawerOpen(false);
    QTest::qWait(600);
}

// The day header's buttons (calories, macro bars, weight, training, the day
// type chip) are Tab stops, and Return on each opens its sheet.
TEST_F(KeyboardWalkTest, TheHeadersButtonsAreTabStopsAndReturnOpensTheirSheets) {
    const QString today = QDate::currentDate().toString(Qt::ISODate);
    QJsonObject day = DayJson::day(today);
    day.insert("targets",
               QJsonObject{{"kcal", 2000}, {"proteinG", 150}, {"fatG", 60}, {"carbsG", 200}});
    day.insert("activeTargetType",
               QJsonObject{{"id", "t1"}, {"name", "Default"}, {"description", ""}});
    day.insert("availableTargetTypes",
               QJsonArray{QJsonObject{{"id", "t1"},
                                      {"name", "Default"},
                                      {"description", "Your everyday targets"},
                                      {"isDefault", true},
                                      {"inferOnTraining", false}},
                          QJsonObject{{"id", "t2"},
                                      {"name", "Rest"},
                                      {"description", "Fewer carbs on days off"},
                                      {"isDefault", false},
                                      {"inferOnTraining", false}}});
    SignedInWindow world({1100, 760}, day);
    ASSERT_TRUE(world.waitForShell());
    ASSERT_TRUE(QTest::qWaitForWindowActive(world.window.get()));
    world.shell()->buildNow();
    QWidget* window = world.window.get();
    EXPECT_TRUE(LayoutCheck::waitUntilSettled(window));
    AppStore& app = world.services->appStore();
    // Each row is the control's object name with the getter and the setter of the sheet it opens.
    // "calories" and "macroBars" share one flag, so it has to be cleared between them, or the
    // second would seem to have opened the sheet without doing anything.
    const QList<std::tuple<const char*, bool (AppStore::*)() const, void (AppStore::*)(bool)>>
        buttons = {
            {"calories", &AppStore::targetsSheetOpen, &AppStore::setTargetsSheetOpen},
            {"macroBars", &AppStore::targetsSheetOpen, &AppStore::setTargetsSheetOpen},
            {"weight", &AppStore::weightSheetOpen, &AppStore::setWeightSheetOpen},
            {"training", &AppStore::trainingSheetOpen, &AppStore::setTrainingSheetOpen},
        };
    for (const auto& [name, isOpen, setOpen] : buttons) {
        SCOPED_TRACE(name);
        QWidget* control = nullptr;
        // Several widgets may carry the same name, so the visible one is taken, and the last of
        // them if there are more.
        for (QWidget* widget : window->findChildren<QWidget*>(QString::fromLatin1(name)))
            if (widget->isVisible())
                control = widget;
        ASSERT_NE(control, nullptr);
        ASSERT_TRUE(KeyboardPolicy::tabStops(window).contains(control));
        // Puts the focus on the window itself, so that tabbing does not start from the control the
        // previous round ended on.
        window->setFocus(Qt::OtherFocusReason);
        tabTo(window, control);
        ASSERT_TRUE(control->hasFocus()) << describe(QApplication::focusWidget()).toStdString();
        EXPECT_TRUE(rings.isDrawnAround(control));
        press(Qt::Key_Return);
        // The binding is copied under its own name because a structured binding cannot be captured
        // by reference in C++17. The flag is read from the store, so what is tested is that Return
        // asked for the sheet.
        EXPECT_TRUE(waitUntil([&, isOpen = isOpen] { return (app.*isOpen)(); }, 2000));
        (app.*setOpen)(false);
        // Clearing the flag starts the closing, but the focus stays within a sheet while it is on
        // top. The next round must wait until none is left, or its Tabs would go round the old
        // sheet.
        ASSERT_TRUE(waitUntil([&] { return KeyboardPolicy::topSheet(window) == nullptr; }));
    }
    // The day type chip: Return opens its picker.
    DayTypeChipRow* chip = nullptr;
    for (DayTypeChipRow* row : window->findChildren<DayTypeChipRow*>())
        if (row->isVisible())
            chip = row;
    ASSERT_NE(chip, nullptr);
    window->setFocus(Qt::OtherFocusReason);
    tabTo(window, chip);
    ASSERT_TRUE(chip->hasFocus()) << describe(QApplication::focusWidget()).toStdString();
    EXPECT_TRUE(rings.isDrawnAround(chip));
    // Nothing lies over the chip: the ring is drawn whole, top and bottom too.
    EXPECT_TRUE(rings.ring()->mask().isEmpty());
    // In the window of 1100 the limit is 550. The ring follows the size of the control, so a chip
    // row stretched across the header would pass the earlier checks and still look wrong.
    EXPECT_LT(chip->width(), window->width() / 2) << "the chip's ring spans the header";
    press(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return chip->picker() != nullptr; }, 2000));
    // Escape closes it, and the focus comes back to the chip.
    press(Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return chip->picker() == nullptr; }, 2000));
    EXPECT_TRUE(waitUntil([&] { return chip->hasFocus(); }, 1000))
        << describe(QApplication::focusWidget()).toStdString();
}

// The catch-up sheet with the mouse: "Yes it was" clicked logs the meal and
// goes with its card; the end view comes with no ring and the focus still in
// the sheet, and Return (no Tab first) is its "Done".
TEST_F(KeyboardWalkTest, TheCatchUpSheetsEndViewTakesReturnAsDoneAfterAClick) {
    Fixture f;
    QJsonArray catchUp{DayJson::meal("l", "Lunch")};
    QJsonObject day = DayJson::day(f.world.today(), catchUp,
                                   {DayJson::entry("l1", QStringLiteral("lunch"), 200, false,
                                                   QStringLiteral("Rice bowl"), 160)});
    day.insert("catchUpSlots", catchUp);
    f.world.show(day);
    // Confirming the meal sends this request, and the end view comes after the card is done, so
    // the click needs a good answer to get that far.
    f.world.answer("/api/tools/verify-meal-entries", 200, {});
    QWidget* window = f.host();
    QApplication::setActiveWindow(window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    // Captured by reference in the model's last callback, and declared before the model so that it
    // is there whenever the callback runs. The exact count of one at the end also rules out the
    // sheet being dismissed by the click itself.
    int dismissed = 0;
    auto model = std::make_unique<CatchUpSheetModel>(
        CatchUpSheetModel::Services{&f.world.dayState, &f.world.api, &f.world.scheduler,
                                    &f.world.clock},
        f.world.today(), [](const QString&) {}, [&dismissed] { ++dismissed; });
    model->seed();
    QPointer<QDialog> panel =
        SheetOverlay::present(new CatchUpSheet(std::move(model), {}), window,
                              QStringLiteral("CatchUpDialog"), QSize(420, 640));
    auto* card = panel->findChild<CatchUpMealCard*>();
    ASSERT_NE(card, nullptr);
    ASSERT_TRUE(LayoutCheck::waitUntilSettled(panel));
    QTest::mouseClick(card->confirmButton(), Qt::LeftButton);
    QWidget* end = nullptr;
    // Asks for visible and not just for found, since the view could exist while it is still
    // hidden. The panel is held in a QPointer and must still be open at this point.
    ASSERT_TRUE(waitUntil([&] {
        end = panel->findChild<QWidget*>(QStringLiteral("CatchUpEndView"));
        return end && end->isVisible();
    }));
    QTest::qWait(50);
    QWidget* focus = QApplication::focusWidget();
    ASSERT_TRUE(focus && (focus == panel || panel->isAncestorOf(focus)))
        << describe(focus).toStdString();
    // The focus moved here after a mouse click, so no ring may show. Return nevertheless works at
    // once in this view, whereas a focused button without a ring would use the first key up just
    // to show it.
    EXPECT_TRUE(!rings.ring() || rings.ring()->isHidden())
        << "ring around " << describe(rings.target()).toStdString();
    press(Qt::Key_Return);
    EXPECT_TRUE(waitUntil([&] { return dismissed == 1; }));
}

// Space and Return act only on a control that shows the ring: focus from a
// click or from the program is shown first, and the key does nothing else.
TEST(KeyboardPolicyTest, AKeyOnAControlWithoutTheRingOnlyShowsTheRing) {
    // The order of these locals matters: the policy holds a pointer to the overlay and is made
    // after it, so it is destroyed before it. The window comes later still and goes first, also
    // when a failed ASSERT_ leaves the test early.
    FocusRingOverlay rings;
    KeyboardPolicy keyboard(&rings);
    // Qt calls the filter installed last first, so the policy sees an event before the overlay
    // does. Both sit on the application and would act on the widgets of other tests too, which is
    // why they are taken off at the end.
    qApp->installEventFilter(&rings);
    qApp->installEventFilter(&keyboard);
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* first = new QPushButton(QStringLiteral("First"));
    auto* second = new QPushButton(QStringLiteral("Second"));
    layout->addWidget(first);
    layout->addWidget(second);
    QSignalSpy clicked(second, &QPushButton::clicked);
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    for (const Qt::Key key : {Qt::Key_Space, Qt::Key_Return}) {
        // The focus goes to the other button first on purpose. In the second round the second
        // button still has the focus and its ring, and setting the focus on a widget that already
        // has it does nothing, so the ring would stay.
        first->setFocus(Qt::MouseFocusReason);
        second->setFocus(Qt::MouseFocusReason);
        ASSERT_FALSE(rings.isDrawnAround(second));
        QTest::keyClick(second, key);
        EXPECT_EQ(clicked.count(), 0);
        EXPECT_TRUE(rings.isDrawnAround(second));
        // The same key again, now with the ring showing, presses the button. The counter is
        // cleared afterwards so that Return starts from zero, like Space before it.
        QTest::keyClick(second, key);
        EXPECT_EQ(clicked.count(), 1);
        clicked.clear();
    }
    qApp->removeEventFilter(&keyboard);
    qApp->removeEventFilter(&rings);
}

// A screen whose controls were made out of order, some in a list scrolled
// away: Tab still goes top to bottom, and each stop scrolls into view with its
// ring drawn.
TEST(KeyboardPolicyTest, TabGoesInReadingOrderAndBringsEachStopIntoView) {
    FocusRingOverlay rings;
    KeyboardPolicy keyboard(&rings);
    qApp->installEventFilter(&rings);
    qApp->installEventFilter(&keyboard);
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    // The composer at the bottom is made first, the header button last.
    auto* composer = new QLineEdit;
    auto* scroll = new QScrollArea;
    auto* list = new QWidget;
    auto* rows = new QVBoxLayout(list);
    QList<QWidget*> cards;
    // Each card is put at the front of the list, so the rows run from "Card 5" at the top to "Card
    // 0" at the bottom while they were made the other way round. Six cards of 120 need at least
    // 720, far more than the window's 400, so some must be scrolled to.
    for (int i = 0; i < 6; ++i) {
        auto* card = new QPushButton(QStringLiteral("Card %1").arg(i));
        card->setFixedHeight(120);
        cards.prepend(card);
    }
    for (QWidget* card : cards)
        rows->addWidget(card);
    scroll->setWidget(list);
    scroll->setWidgetResizable(true);
    // A scroll area takes the focus by default and would then be a stop of its own between the
    // header and the cards, which the expected list does not have.
    scroll->setFocusPolicy(Qt::NoFocus);
    auto* header = new QPushButton(QStringLiteral("Plan"));
    column->addWidget(header);
    column->addWidget(scroll, 1);
    column->addWidget(composer);
    window.resize(300, 400);
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    const QList<QWidget*> expected = QList<QWidget*>{header} + cards + QList<QWidget*>{composer};
    // Starting on the last stop makes the first Tab wrap round to the header, so the loop below
    // covers the whole expected list, the wrap included, and ends on the composer again.
    composer->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(KeyboardPolicy::tabStops(&window), expected)
        << describe(KeyboardPolicy::tabStops(&window)).toStdString();
    for (QWidget* next : expected) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), next)
            << describe(QApplication::focusWidget()).toStdString() << " for "
            << describe(next).toStdString();
        EXPECT_TRUE(rings.isDrawnAround(next)) << describe(next).toStdString();
    }
    qApp->removeEventFilter(&keyboard);
    qApp->removeEventFilter(&rings);
}

// A list of cards in a scroll area, scrolled half way: a card's button that
// goes away under a click (hidden, or disabled while it works) leaves the
// focus with its card, with no ring and nothing scrolled; Return then presses
// nothing, and the next Tab goes on from the card, with the ring.
TEST(KeyboardPolicyTest, AClickedControlThatGoesAwayLeavesTheFocusWithItsCard) {
    FocusRingOverlay rings;
    KeyboardPolicy keyboard(&rings);
    qApp->installEventFilter(&rings);
    qApp->installEventFilter(&keyboard);
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    auto* header = new QPushButton(QStringLiteral("Plan tomorrow"));
    auto* scroll = new QScrollArea;
    scroll->setFocusPolicy(Qt::NoFocus);
    auto* list = new QWidget;
    auto* rows = new QVBoxLayout(list);
    QList<QWidget*> cards;
    QList<QPushButton*> saves;
    QList<QPushButton*> others;
    // Eight cards of 110 make at least 880 in a window of 360, so there is something to scroll.
    // Each card has a second button, which is what Tab can go on to when the first one is gone.
    for (int i = 0; i < 8; ++i) {
        auto* card = new QWidget;
        auto* inCard = new QVBoxLayout(card);
        auto* save = new QPushButton(QStringLiteral("Save plan %1").arg(i));
        auto* other = new QPushButton(QStringLiteral("Mark all as eaten %1").arg(i));
        inCard->addWidget(save);
        inCard->addWidget(other);
        card->setFixedHeight(110);
        rows->addWidget(card);
        cards << card;
        saves << save;
        others << other;
    }
    scroll->setWidget(list);
    scroll->setWidgetResizable(true);
    column->addWidget(header);
    column->addWidget(scroll, 1);
    window.resize(300, 360);
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QList<QAbstractButton*> buttons = window.findChildren<QAbstractButton*>();
    std::vector<std::unique_ptr<QSignalSpy>> spies;
    // Spies on all 17 buttons, the header's and two in each of the eight cards. Their sum is
    // compared before and after a key, so a press on any button is noticed and not just one on the
    // expected card.
    for (QAbstractButton* button : buttons)
        spies.push_back(std::make_unique<QSignalSpy>(button, &QAbstractButton::clicked));
    const auto clicks = [&spies] {
        int count = 0;
        for (const auto& spy : spies)
            count += int(spy->count());
        return count;
    };

    struct Case {
        const char* name;
        int card;
        std::function<void(QPushButton*)> goAway;
    };
    const QList<Case> cases = {
        {"hidden", 3, [](QPushButton* button) { button->hide(); }},
        {"disabled", 5, [](QPushButton* button) { button->setEnabled(false); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QPushButton* clicked = saves.at(c.card);
        // Brings the button into view, which moves the scroll bar since cards 3 and 5 lie below
        // the first screenful. The check that it is above zero matters: at the very top, a view
        // that jumped back to the start would go unnoticed.
        scroll->ensureWidgetVisible(clicked, 0, 0);
        QTest::qWait(20);
        const int scrolled = scroll->verticalScrollBar()->value();
        ASSERT_GT(scrolled, 0);
        QTest::mouseClick(clicked, Qt::LeftButton);
        ASSERT_TRUE(clicked->hasFocus());
        c.goAway(clicked);
        QTest::qWait(30);
        QWidget* focus = QApplication::focusWidget();
        // The focus must be on the card's own widget, not on its other button. That is why the
        // keys typed next have nothing to press, while Tab still knows where to go on.
        EXPECT_EQ(focus, cards.at(c.card)) << describe(focus).toStdString();
        EXPECT_TRUE(!rings.ring() || rings.ring()->isHidden())
            << describe(rings.target()).toStdString();
        EXPECT_EQ(scroll->verticalScrollBar()->value(), scrolled);

        // The mouse click itself has already been counted, so the sum is taken here and compared
        // with itself, not with zero.
        const int before = clicks();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        EXPECT_EQ(clicks(), before) << "a key on the card pressed a button";
        EXPECT_TRUE(!rings.ring() || rings.ring()->isHidden());

        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        focus = QApplication::focusWidget();
        EXPECT_TRUE(cards.at(c.card)->isAncestorOf(focus)) << describe(focus).toStdString();
        EXPECT_TRUE(rings.isDrawnAround(focus)) << describe(focus).toStdString();
        // Undoes both ways of going away, whichever one this round used, so that the next round
        // starts with all buttons shown and enabled.
        clicked->show();
        clicked->setEnabled(true);
    }
    qApp->removeEventFilter(&keyboard);
    qApp->removeEventFilter(&rings);
}

// Return typed where the focus was left behind the sheet on top (a menu
// gave it back there) runs the sheet's primary action, as typed in it, and
// nothing behind it.
TEST(KeyboardPolicyTest, ReturnTypedBehindTheTopSheetRunsItsPrimaryAction) {
    FocusRingOverlay rings;
    KeyboardPolicy keyboard(&rings);
    qApp->installEventFilter(&rings);
    qApp->installEventFilter(&keyboard);
    QWidget window;
    window.resize(800, 600);
    auto* behind = new QLineEdit(&window);
    behind->setGeometry(20, 20, 200, 30);
    QSignalSpy behindReturned(behind, &QLineEdit::returnPressed);
    SheetOverlay* overlay = SheetOverlay::install(&window);
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    auto* view = new QWidget;
    auto* layout = new QVBoxLayout(view);
    auto* ok = new QPushButton(QStringLiteral("OK"));
    layout->addWidget(ok);
    // Names the button that Return is to run for this view. It never gets the ring in this test,
    // so the click counted below can come from this setting alone and not from a focused button.
    KeyboardPolicy::setPrimaryAction(view, ok);
    QSignalSpy okClicked(ok, &QAbstractButton::clicked);
    QPointer<SheetPanel> panel = overlay->push(view, QStringLiteral("MessageSheetPanel"));
    // The reason Qt gives when a closed popup hands the focus back. The check after it makes sure
    // that the focus really is behind the sheet, otherwise the key would be typed in the sheet and
    // the test would show nothing.
    behind->setFocus(Qt::PopupFocusReason);
    ASSERT_TRUE(behind->hasFocus());
    QTest::keyClick(behind, Qt::Key_Return);
    EXPECT_EQ(okClicked.count(), 1);
    // Counts returnPressed on the field itself: the key was sent straight to it, so a zero shows
    // that the policy took it away before the field could act.
    EXPECT_EQ(behindReturned.count(), 0);
    qApp->removeEventFilter(&keyboard);
    qApp->removeEventFilter(&rings);
}

// A window showing a sheet keeps the focus in it: when the control that had
// the focus is deleted or hidden, Tab goes round the sheet and Return reaches
// nothing behind it; focus put behind it comes back; and once the sheet
// closes, the focus is back on the control that opened it, without a ring.
TEST(KeyboardPolicyTest, TheFocusStaysInTheTopSheet) {
    FocusRingOverlay rings;
    KeyboardPolicy keyboard(&rings);
    qApp->installEventFilter(&rings);
    qApp->installEventFilter(&keyboard);
    QWidget window;
    window.resize(800, 600);
    auto* behind = new QPushButton(QStringLiteral("Morning check-in"), &window);
    behind->setGeometry(20, 20, 200, 40);
    auto* opener = new QPushButton(QStringLiteral("Estimate"), &window);
    opener->setGeometry(20, 80, 200, 40);
    QSignalSpy behindClicked(behind, &QAbstractButton::clicked);
    SheetOverlay* overlay = SheetOverlay::install(&window);
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    // A real click, so that the opener has the focus when the sheet is pushed. It is the widget
    // the focus must return to at the end.
    QTest::mouseClick(opener, Qt::LeftButton);
    ASSERT_TRUE(opener->hasFocus());
    auto* view = new QWidget;
    auto* layout = new QVBoxLayout(view);
    auto* log = new QPushButton(QStringLiteral("Log this estimate"));
    auto* edit = new QPushButton(QStringLiteral("Edit"));
    auto* done = new QPushButton(QStringLiteral("Done"));
    layout->addWidget(log);
    layout->addWidget(edit);
    layout->addWidget(done);
    QPointer<SheetPanel> panel = overlay->push(view, QStringLiteral("EstimateSheet"));
    QTest::qWait(20);
    ASSERT_EQ(KeyboardPolicy::topSheet(behind), panel.data());

    struct Case {
        const char* name;
        std::function<void()> goAway;
    };
    // The order matters, as each round starts on the first stop of the panel. Deleting "log" makes
    // "edit" the first, and hiding that leaves "done" for the last round; in another order a round
    // would remove a control that does not have the focus. The lambdas capture the local pointers
    // by reference and run while these are in scope.
    const QList<Case> cases = {
        {"deleted", [&log] { delete log; }},
        {"hidden", [&edit] { edit->hide(); }},
        {"focus put behind", [&behind] { behind->setFocus(Qt::OtherFocusReason); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget* first = KeyboardPolicy::tabStops(panel).value(0);
        ASSERT_NE(first, nullptr);
        // Pressed with the mouse, and let go off it, so that it does not act.
        QTest::mousePress(first, Qt::LeftButton);
        // The point is outside the button, above and to the left of its corner, so Qt does not
        // count press and release as a click. The button keeps the focus it got from the press.
        QTest::mouseRelease(first, Qt::LeftButton, {}, QPoint(-8, -8));
        ASSERT_TRUE(first->hasFocus());
        c.goAway();
        QTest::qWait(30);
        QWidget* focus = QApplication::focusWidget();
        EXPECT_TRUE(focus && (focus == panel || panel->isAncestorOf(focus)))
            << describe(focus).toStdString();
        // Keys go to the window itself when nothing has the focus, because QTest needs a widget to
        // send to. The check above has then already failed, but the rest of the round can still be
        // run.
        QWidget* receiver = focus ? focus : &window;
        QTest::keyClick(receiver, Qt::Key_Return);
        EXPECT_EQ(behindClicked.count(), 0);
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &window,
                        Qt::Key_Tab);
        focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        EXPECT_TRUE(panel->isAncestorOf(focus)) << describe(focus).toStdString();
        EXPECT_TRUE(rings.isDrawnAround(focus));
    }
    // Tab from the last control comes round to the first, never behind.
    for (int i = 0; i < 4; ++i) {
        // Of the view's three buttons only "done" is left by now, so a few Tabs are enough to come
        // round more than once. Each must land inside the panel.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_TRUE(panel->isAncestorOf(QApplication::focusWidget()))
            << describe(QApplication::focusWidget()).toStdString();
    }

    // Uses the mouse once more before closing, so that the last input was not a key. The ring
    // shown by the Tabs must not come back with the focus when it returns to the opener.
    QTest::mousePress(done, Qt::LeftButton);
    QTest::mouseRelease(done, Qt::LeftButton, {}, QPoint(-8, -8));
    panel->close();
    QTest::qWait(30);
    // Closing must also delete the panel, not just hide it; the QPointer turns null when that has
    // happened, and the short wait lets a deferred deletion run.
    EXPECT_TRUE(panel.isNull());
    EXPECT_EQ(QApplication::focusWidget(), opener)
        << describe(QApplication::focusWidget()).toStdString();
    EXPECT_FALSE(rings.isDrawnAround(opener));
    qApp->removeEventFilter(&keyboard);
    qApp->removeEventFilter(&rings);
}

} // namespace
