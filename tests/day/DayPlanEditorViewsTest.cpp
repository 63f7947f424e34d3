/*
 * Exercises the day screen's editing widgets with real clicks and typed keys against canned server
 * answers, then renders them as pictures. Small builders turn JSON into slots and entries, and
 * DayScreens wires the models behind the cards to the client, clock and stored defaults held by a
 * DayScreenWorld. Display rules are checked through static derive functions where a widget offers
 * them. Flows that reach the server are checked through the requests sent and the labels shown
 * afterwards. Because answers arrive through the event loop, those checks wait with a timeout, and
 * the world is declared before the widgets so that it outlives them.
 */
#include "app/state/AppDayScreenHost.h"
#include "app/state/AppStore.h"
#include "day/DayScreenWorld.h"
#include "day/DayScreens.h"
#include "day/views/AmountEditSheet.h"
#include "day/views/AnsweredSlotRow.h"
#include "day/views/BlankDayChecklistCard.h"
#include "day/views/DayBodyView.h"
#include "day/views/DayScreensSetup.h"
#include "day/views/MealDeviationSheet.h"
#include "day/views/MorningForkCard.h"
#include "day/views/SlotSkipButton.h"
#include "day/views/TrainingTokenView.h"
#include "day/views/UpNextTrainingCard.h"
#include "health/TrainingTypeListModel.h"
#include "health/views/TrainingRow.h"
#include "health/views/TrainingTypeListSheet.h"
#include "support/Await.h"
#include "support/Snapshot.h"
#include "ui/ModalPrimaryButtonStyle.h"
#include "ui/PulseLabel.h"
#include "ui/SheetOverlay.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QThread>
#include <QVBoxLayout>

#include <gtest/gtest.h>

// The plan editors' and training card's widgets: what they show and say, a
// real click through each, and pictures in light and dark
// (KOLVANE_SNAPSHOT_DIR).

namespace {

// Goes through the same fromJson parsing that reads a slot from JSON, so the tests never fill in
// slot fields by hand.
DaySlotInstance slotOf(const QJsonObject& json) {
    return DaySlotInstance::fromJson(JsonReader(json));
}

// Only Running carries a sheetValueKind, which is what gives its token a minutes field. The two
// types and two categories also fix the number of rows in the focus picker, so adding to either
// list changes the counts asserted further down.
QJsonObject catalogue() {
    return {
        {"types",
         QJsonArray{QJsonObject{{"id", "t-run"},
                                {"name", "Running"},
                                {"category", "Cardio"},
                                {"sheetValueKind", "minutes"}},
                    QJsonObject{{"id", "t-squat"}, {"name", "Squats"}, {"category", "Strength"}}}},
        {"categories", QJsonArray{"Cardio", "Strength"}}};
}

// The training card as the day's queue builds it, over the world's client.
UpNextTrainingCard* trainingCard(DayScreenWorld& world, QStringList* answered) {
    // Fields feed the card and Inputs feed its model. Both are filled from the same slot,
    // suggestion and date so that the two agree. The caller owns the returned card, and the world
    // must outlive it because the models keep pointers to its client and clock.
    UpNextTrainingCard::Fields fields;
    // The 18:00 here is the usual time that the time editor is later expected to open with.
    fields.slot = slotOf(DayJson::slot("t", "training", "Evening run", "upcoming", std::nullopt,
                                       QStringLiteral("18:00")));
    DayTrainingSuggestion suggestion;
    suggestion.type = QStringLiteral("Running");
    // The id matches an entry in the catalogue, so once the types have loaded Running is already
    // chosen and Done can be pressed without picking anything.
    suggestion.typeId = QStringLiteral("t-run");
    suggestion.reason = QStringLiteral("most_due");
    fields.trainingSuggestion = suggestion;
    fields.date = world.today();
    UpNextTrainingModel::Inputs inputs{fields.slot,
                                       fields.trainingSuggestion,
                                       fields.loggedTraining,
                                       fields.date,
                                       [answered](const QString& text, UpNextTrainingCard::Undo) {
                                           // The snapshot run passes null because it never looks
                                           // at the answers, so the pointer is tested before use.
                                           if (answered)
                                               answered->append(text);
                                       },
                                       {}};
    // This object is a local that is gone when the function returns. The card therefore may depend
    // only on the models made from it and on the world's own members.
    DayScreens screens({&world.api, &world.clock, &world.defaults, &world.scheduler, {}, {}, {}});
    return new UpNextTrainingCard(
        fields, screens.upNextTraining(std::move(inputs)),
        screens.slotSkip({fields.slot, {}, {}, fields.date, {}, [] {}}),
        [&world](const std::optional<QString>& category, QObject* parent) {
            // The model gets the parent handed in by the card, which ties its lifetime to that
            // QObject.
            return new TrainingTypeListModel(&world.api, &world.clock, category, parent);
        });
}

DayPlanEntry planEntry(const QString& id, double amountG, const QString& food, double kcal) {
    return DayPlanEntry::fromJson(
        JsonReader(DayJson::entry(id, QStringLiteral("lunch"), amountG, false, food, kcal)));
}

} // namespace

// Row::derive is a plain function from slot, detail text and checkup completion to what is drawn
// and spoken, so most cases need no widget. Just the click at the end builds one.
TEST(DayPlanEditorViewsTest, AnsweredRowsShowTheirMarkTrailingTextAndSpokenLabel) {
    using Row = AnsweredSlotRow;
    const DaySlotInstance skipped = slotOf(DayJson::meal("b", "Breakfast", "skipped"));
    const DaySlotInstance checkup =
        slotOf(DayJson::slot("c", "checkup", "Morning checkup", "done"));
    const DaySlotInstance upcoming = slotOf(DayJson::meal("l", "Lunch", "upcoming"));

    // A skipped slot drops its detail: the 441 kcal passed in appears neither in the trailing text
    // nor in the spoken name, and the word "skipped" takes its place.
    const auto s = Row::derive({skipped, QStringLiteral("441 kcal"), std::nullopt});
    EXPECT_EQ(s.mark, Row::Mark::none);
    EXPECT_EQ(s.trailing, QStringLiteral("skipped"));
    EXPECT_TRUE(s.struckThrough);
    EXPECT_EQ(s.accessibleName, QStringLiteral("Breakfast skipped. Click to expand."));

    // A partial checkup changes the mark, the trailing text and its colour, but the spoken name
    // still says "done", because that part follows the slot's status and not the completion.
    const auto p = Row::derive({checkup, std::nullopt, DayCheckupCompletion::partial(2, 3)});
    EXPECT_EQ(p.mark, Row::Mark::partial);
    EXPECT_EQ(p.trailing, QStringLiteral("2 of 3"));
    EXPECT_EQ(p.trailingColor, ThemedColor(PulseColor::PulseWarn));
    EXPECT_EQ(p.accessibleName, QStringLiteral("Morning checkup done. Click to expand."));
    EXPECT_EQ(p.accessibleHint, QStringLiteral("Opens the slot again."));

    // Complete and untouched checkups look alike on the row: a check mark and no count. Only a
    // partial one shows numbers.
    for (const auto& completion :
         {DayCheckupCompletion::complete(), DayCheckupCompletion::untouched()}) {
        const auto c = Row::derive({checkup, std::nullopt, completion});
        EXPECT_EQ(c.mark, Row::Mark::check);
        EXPECT_FALSE(c.trailing.has_value());
    }
    // Detail text is spoken as a sentence of its own between the status and the click hint.
    const auto d = Row::derive({checkup, QStringLiteral("Running"), std::nullopt});
    EXPECT_EQ(d.accessibleName, QStringLiteral("Morning checkup done. Running. Click to expand."));
    // An upcoming slot, should an owner pass one, draws as done.
    const auto u = Row::derive({upcoming, std::nullopt, std::nullopt});
    EXPECT_EQ(u.mark, Row::Mark::check);
    EXPECT_FALSE(u.struckThrough);

    int taps = 0;
    Row row({upcoming, std::nullopt, std::nullopt});
    QObject::connect(&row, &Row::tapped, [&] { ++taps; });
    row.click();
    EXPECT_EQ(taps, 1);
}

// The card is checked in two halves: derive for headers, colours and dividers, then a built card
// to show that a row reports its own gap when clicked.
TEST(DayPlanEditorViewsTest, TheChecklistHasOneRowPerGapAndHandsTheTappedGapOver) {
    // The second argument picks the header, false for "START YOUR DAY" and true for "PLAN AHEAD".
    // Dividers sit between rows, so one row has none and four rows have three.
    const auto one = BlankDayChecklistCard::derive({DayGap::plan}, false);
    EXPECT_EQ(one.header, QStringLiteral("START YOUR DAY"));
    EXPECT_EQ(one.rows.size(), 1);
    EXPECT_EQ(one.dividers, 0);
    const QList<DayGap> all = DayGaps::allCases();
    const auto four = BlankDayChecklistCard::derive(all, true);
    EXPECT_EQ(four.header, QStringLiteral("PLAN AHEAD"));
    EXPECT_EQ(four.dividers, 3);
    for (const auto& row : four.rows) {
        // Training is the one gap drawn in the soft ink for both symbol and label; the others get
        // a blue symbol and full ink.
        const bool training = row.gap == DayGap::training;
        EXPECT_EQ(row.symbolColor,
                  ThemedColor(training ? PulseColor::PulseInkSoft : PulseColor::PulseBlue));
        EXPECT_EQ(row.labelColor,
                  ThemedColor(training ? PulseColor::PulseInkSoft : PulseColor::PulseInk));
    }
    EXPECT_EQ(four.rows[0].label, QStringLiteral("Log your weight"));
    // With no gaps there are no rows at all, not a placeholder row.
    EXPECT_TRUE(BlankDayChecklistCard::derive({}, false).rows.isEmpty());

    QList<DayGap> tapped;
    BlankDayChecklistCard card(all, false);
    QObject::connect(&card, &BlankDayChecklistCard::gapTapped,
                     [&](DayGap gap) { tapped.append(gap); });
    ASSERT_EQ(card.rows().size(), 4);
    // Rows keep the order of the gaps passed in, so index 2 is the plan gap. Reordering
    // DayGaps::allCases would break this lookup and the weight label check above.
    card.rows()[2]->click();
    EXPECT_EQ(tapped, QList<DayGap>{DayGap::plan});
    EXPECT_EQ(card.rows()[2]->accessibleDescription(),
              QStringLiteral("Prefills the message box so you can send it"));
}

// Walks one card through logging, the type list, the focus picker and the time editor in turn. The
// steps share the card and its model, so each starts from the state the previous one left.
TEST(DayPlanEditorViewsTest, TheTrainingCardLogsTheChosenTypeAndOpensItsSheets) {
    DayScreenWorld world;
    world.answer("/api/tools/list-training-types", 200, catalogue());
    world.answer("/api/tools/log-training", 200,
                 {{"sessions", QJsonArray{QJsonObject{{"id", "log-1"}}}}});
    QStringList answered;
    // In a window that presents sheets inside it, as the app's does.
    QWidget window;
    window.resize(800, 600);
    // The overlay has to be installed before a sheet is opened, since the later checks expect each
    // sheet to be its top panel.
    SheetOverlay* overlay = SheetOverlay::install(&window);
    // Declared after the window on purpose. The card becomes the window's child below, and being
    // destroyed first it detaches itself; in the other order the window would delete it and the
    // unique_ptr would delete it again.
    std::unique_ptr<UpNextTrainingCard> owned(trainingCard(world, &answered));
    UpNextTrainingCard& card = *owned;
    card.setParent(&window);
    card.resize(420, 400);
    window.show();
    // The catalogue arrives asynchronously. Until both types are in, the labels, the Done button
    // and the token are not ready to be checked.
    QTRY_VERIFY_WITH_TIMEOUT(card.model()->allTypes().size() == 2, 3000);
    EXPECT_EQ(card.suggestionLabel()->text(),
              QStringLiteral("Running was suggested, it is the most due."));
    EXPECT_EQ(card.focusLabel()->text(), QStringLiteral("Focus: All training"));
    EXPECT_EQ(card.accessibleName(), QStringLiteral("Up next: training"));
    EXPECT_TRUE(card.skipButton()->isVisible());
    ASSERT_TRUE(card.doneButton()->isEnabled());

    // The running token has a minutes field.
    auto* token = card.findChild<TrainingTokenView*>();
    ASSERT_NE(token, nullptr);
    ASSERT_NE(token->durationField(), nullptr);
    QTest::keyClicks(token->durationField(), QStringLiteral("45"));
    card.doneButton()->click();
    QTRY_VERIFY_WITH_TIMEOUT(!answered.isEmpty(), 3000);
    const auto sent = world.requestsTo("/api/tools/log-training");
    ASSERT_EQ(sent.size(), 1u);
    // Compares the whole session object, so an extra key would fail as well as a wrong one. The
    // typed text "45" has to arrive as the number 45.
    EXPECT_EQ(DayScreenWorld::bodyOf(sent[0]).value("sessions").toArray().first().toObject(),
              (QJsonObject{{"type", "Running"}, {"durationMins", 45}}));

    // The add tile opens the list; checking a type there chooses it.
    static_cast<QAbstractButton*>(card.addTile())->click();
    ASSERT_NE(card.typeListSheet(), nullptr);
    // Each sheet is a panel over the window's scrim, not a window of its own.
    EXPECT_FALSE(card.typeListSheet()->isWindow());
    EXPECT_EQ(overlay->top(), card.typeListSheet());
    auto* list = card.typeListSheet()->findChild<TrainingTypeListSheet*>();
    ASSERT_NE(list, nullptr);
    ASSERT_NE(list->row("t-run"), nullptr);
    ASSERT_NE(list->row("t-squat"), nullptr);
    list->row("t-squat")->click();
    EXPECT_TRUE(card.model()->selectedIds().contains(QStringLiteral("t-squat")));
    card.typeListSheet()->close();
    // Closing the sheet must also clear the model's flag for it; otherwise the model would still
    // believe the list is open.
    QTRY_VERIFY_WITH_TIMEOUT(!card.model()->showTypeList(), 3000);

    // "Change" opens the focus picker with its sections; a failed change says so.
    world.answer("/api/tools/update-day-slot", 500, {});
    // The 500 answer is registered before the picker is used, so the first focus change is the one
    // that fails.
    card.changeFocusButton()->click();
    ASSERT_NE(card.focusPicker(), nullptr);
    EXPECT_EQ(overlay->top(), card.focusPicker());
    const auto rows = card.focusPicker()->findChildren<QRadioButton*>();
    ASSERT_EQ(rows.size(), 5); // all, two categories, two types
    // The first row stands for all training and starts checked, in line with the "Focus: All
    // training" label seen earlier.
    EXPECT_TRUE(rows[0]->isChecked());
    rows[1]->click();
    QTRY_VERIFY_WITH_TIMEOUT(card.model()->bindingErrorText().has_value(), 3000);
    // A failed change leaves the picker open with the message inside it, so the user can try again
    // from the same place.
    EXPECT_TRUE(card.focusPicker()->isVisible());
    auto* error = card.focusPicker()->findChild<PulseLabel*>(QStringLiteral("FocusError"));
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->text(),
              QStringLiteral("Could not save. Check your connection and try again."));

    // "Change time" opens the editor at the usual time.
    card.changeTimeButton()->click();
    ASSERT_NE(card.timeEditor(), nullptr);
    EXPECT_EQ(overlay->top(), card.timeEditor());
    EXPECT_EQ(card.model()->editTime().time(), QTime(18, 0));
}

// Works on the static filter alone, with one type per category and one that has none.
TEST(DayPlanEditorViewsTest, TheTypeListNarrowsToTheFocusCategoryIgnoringCase) {
    TrainingTypeListSheet::Fields fields;
    TrainingTypeItem run, squat, bare;
    run.id = "t-run";
    run.name = "Running";
    run.category = QStringLiteral("Cardio");
    squat.id = "t-squat";
    squat.name = "Squats";
    squat.category = QStringLiteral("Strength");
    bare.id = "t-bare";
    bare.name = "Walk";
    fields.types = {run, squat, bare};
    EXPECT_EQ(TrainingTypeListSheet::listedTypes(fields).size(), 3);
    // Lower case "cardio" still finds the type stored as "Cardio".
    fields.restrictToCategory = QStringLiteral("cardio");
    EXPECT_EQ(TrainingTypeListSheet::listedTypes(fields), QList<TrainingTypeItem>{run});
    // An empty category that has been set is not the same as none set. It narrows the list to
    // types without a category, here Walk, whereas the untouched field listed all three.
    fields.restrictToCategory = QString();
    EXPECT_EQ(TrainingTypeListSheet::listedTypes(fields), QList<TrainingTypeItem>{bare});
}

// Covers the amount sheet from its opening state through typing, the upper limit and removal. The
// save and remove callbacks are coroutines that finish at once, so no server is involved.
TEST(DayPlanEditorViewsTest, TheAmountFieldRewritesWhatIsTypedAndRemovalAsksFirst) {
    int removals = 0;
    int closes = 0;
    AmountEditSheet::Fields fields;
    fields.context = {QStringLiteral("e1"), QStringLiteral("Greek yogurt"), 150,
                      QStringLiteral("breakfast"), true};
    fields.onSave = [](qint64) -> QCoro::Task<qint64> { co_return 1; };
    // Captures the counters by reference, which is why they are declared before the sheet that
    // holds this callback.
    fields.onRemove = [&]() -> QCoro::Task<> {
        ++removals;
        co_return;
    };
    AmountEditSheet sheet(AmountEditModel::forSheet(fields));
    QObject::connect(&sheet, &AmountEditSheet::closeRequested, [&] { ++closes; });
    sheet.resize(380, 420);
    sheet.show();
    EXPECT_EQ(AmountEditSheet::statusText(fields.context),
              QStringLiteral("Breakfast \u00B7 Eaten"));
    // Without a meal name the status is the single word, with no separating dot.
    EXPECT_EQ(AmountEditSheet::statusText({"e", "x", 1, std::nullopt, false}),
              QStringLiteral("Planned"));
    EXPECT_EQ(sheet.gramsField()->text(), QStringLiteral("150"));
    // Save stays disabled while the field still holds the amount the entry came with.
    EXPECT_FALSE(sheet.saveButton()->isEnabled());

    sheet.gramsField()->clear();
    // The letter is dropped as it is typed and the digits around it are kept, so "12a3" reads 123.
    QTest::keyClicks(sheet.gramsField(), QStringLiteral("12a3"));
    EXPECT_EQ(sheet.gramsField()->text(), QStringLiteral("123"));
    sheet.gramsField()->selectAll();
    // Typing runs through 2, 25 and 250, and at 2500 the field rewrites itself to the 2000 limit.
    // Plus is then disabled, while Save is enabled because 2000 differs from 150.
    QTest::keyClicks(sheet.gramsField(), QStringLiteral("2500"));
    EXPECT_EQ(sheet.gramsField()->text(), QStringLiteral("2000"));
    EXPECT_FALSE(sheet.plusButton()->isEnabled());
    EXPECT_TRUE(sheet.saveButton()->isEnabled());

    ASSERT_NE(sheet.removeButton(), nullptr);
    // The first click only opens the confirmation. The remove callback runs from the confirm
    // button, once, and the sheet then asks to be closed.
    sheet.removeButton()->click();
    ASSERT_NE(sheet.removeConfirmation(), nullptr);
    EXPECT_EQ(sheet.removeConfirmation()->title(), QStringLiteral("Remove this entry?"));
    auto* confirm =
        sheet.removeConfirmation()->findChild<QAbstractButton*>(QStringLiteral("ConfirmRemove"));
    ASSERT_NE(confirm, nullptr);
    confirm->click();
    QTRY_VERIFY_WITH_TIMEOUT(closes == 1, 3000);
    EXPECT_EQ(removals, 1);

    // Without a remove callback the sheet has no remove button, so callers must expect a null
    // pointer from removeButton().
    fields.onRemove = {};
    AmountEditSheet plain(AmountEditModel::forSheet(fields));
    EXPECT_EQ(plain.removeButton(), nullptr);
}

// Follows one sheet from editing to a finished save, then checks how the panel factory adapts to
// two kinds of request.
TEST(DayPlanEditorViewsTest, TheDeviationSheetStepsRemovesAndCannotCloseWhileSaving) {
    DayScreenWorld world;
    QWidget presenter;
    presenter.show();
    MealDeviationSheet::Fields fields;
    fields.slot = slotOf(DayJson::meal("l", "Lunch"));
    fields.entries = {planEntry("a", 99, "Rice", 130), planEntry("b", 50, "Beans", 100)};
    fields.date = world.today();
    // The DayScreens here is a temporary, so the factory has to stay usable after it is gone. Only
    // the client is supplied; the other pointers are null.
    const MealDeviationModelFactory models =
        DayScreens({&world.api, nullptr, nullptr, nullptr, {}, {}, {}}).mealDeviations();
    const MealDeviationSheet::Shown shown = MealDeviationSheet::present(&presenter, fields, models);
    // A QPointer, since the dialog may be deleted once it closes. The wait after saving accepts
    // either a deleted or a hidden dialog.
    QPointer<QDialog> dialog = shown.panel;
    ASSERT_FALSE(dialog.isNull());
    auto* sheet = shown.sheet;
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(dialog->findChild<MealDeviationSheet*>(), sheet);
    EXPECT_EQ(sheet->optionRows().size(), 2); // no "Skipped the whole meal" here
    // Rice gives 99 g × 1.30 = 128.7 and Beans 50 g × 1.00 = 50, together 178.7, shown as 179.
    EXPECT_EQ(sheet->totalLabel()->text(), QStringLiteral("Total: 179 kcal"));
    // One step adds 5 g. Rice at 104 g gives 135.2 kcal, and with 50 for Beans the total reads
    // 185.
    sheet->entryButton("a", "plus")->click();
    EXPECT_EQ(sheet->totalLabel()->text(), QStringLiteral("Total: 185 kcal")); // 104 g
    // Removal is only marked at this point: Beans leaves the total, which falls to 135, but its
    // row stays and the same button now offers to undo.
    sheet->entryButton("b", "remove")->click();
    EXPECT_EQ(sheet->totalLabel()->text(), QStringLiteral("Total: 135 kcal"));
    EXPECT_EQ(sheet->entryButton("b", "remove")->accessibleName(),
              QStringLiteral("Undo remove Beans"));

    // A slow answer keeps the save running: the dialog refuses to close.
    world.backend.on("POST", "/api/tools/update-meal-entries", [](const FakeBackend::Request&) {
        QThread::msleep(300);
        return FakeBackend::Response::json(200, "{}");
    });
    world.answer("/api/tools/delete-meal-entries", 200, {});
    world.answer("/api/tools/verify-meal-entries", 200, {});
    sheet->saveButton()->click();
    EXPECT_TRUE(sheet->model()->busy());
    // QDialog routes the Escape key through reject() too, so refusing here covers more than the
    // close button. It is called straight after the click, before the event loop can deliver the
    // answer.
    dialog->reject();
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_FALSE(sheet->closeButton()->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(dialog.isNull() || !dialog->isVisible(), 5000);
    // Counts the verify request to show that the save ran to its check, and did so once.
    EXPECT_EQ(world.requestsTo("/api/tools/verify-meal-entries").size(), 1u);

    // The meal cards' factory: their request in, the panel and its sheet out;
    // the skip row only from a request that offers it. The option rows report
    // through the sheet's signals with the meal's name.
    struct UpNextRequest {
        DaySlotInstance slot;
        QList<DayPlanEntry> entries;
        QString date;
    };
    struct CatchUpRequest : UpNextRequest {
        bool showsSkipWholeMeal = true;
    };
    // The request type has no showsSkipWholeMeal member, and the factory must still compile for it
    // and leave the skip row out. The derived type adds the member and gets a third row.
    const auto upNext = MealDeviationSheet::factory<UpNextRequest>(models);
    UpNextRequest request;
    request.slot = fields.slot;
    request.entries = fields.entries;
    request.date = world.today();
    const MealDeviationSheet::Shown plainShown = upNext(request, nullptr);
    // No parent is passed, so the test takes ownership of the panel. The sheet pointer is valid
    // only as long as that panel lives.
    std::unique_ptr<QDialog> plain(plainShown.panel);
    ASSERT_NE(plainShown.sheet, nullptr);
    EXPECT_EQ(plainShown.sheet->optionRows().size(), 2);
    CatchUpRequest catchUp;
    catchUp.slot = fields.slot;
    const auto withSkip = MealDeviationSheet::factory<CatchUpRequest>(models);
    const MealDeviationSheet::Shown skippingShown = withSkip(catchUp, nullptr);
    std::unique_ptr<QDialog> skipping(skippingShown.panel);
    MealDeviationSheet* choices = skippingShown.sheet;
    ASSERT_NE(choices, nullptr);
    ASSERT_EQ(choices->optionRows().size(), 3);
    // The spies are attached before the clicks, and each must count exactly one signal. A row
    // wired to the wrong signal would leave one spy at zero and another at two.
    QSignalSpy added(choices, &MealDeviationSheet::addSomethingRequested);
    QSignalSpy instead(choices, &MealDeviationSheet::ateSomethingElseRequested);
    QSignalSpy skipped(choices, &MealDeviationSheet::skipWholeMealRequested);
    for (QAbstractButton* row : choices->optionRows())
        row->click();
    ASSERT_EQ(added.size(), 1);
    EXPECT_EQ(added.at(0).at(0).toString(), QStringLiteral("Lunch"));
    ASSERT_EQ(instead.size(), 1);
    EXPECT_EQ(instead.at(0).at(0).toString(), QStringLiteral("Lunch"));
    EXPECT_EQ(skipped.size(), 1);
}

// Copies yesterday's meals, asks for planning and dismisses the card, all on one instance.
TEST(DayPlanEditorViewsTest, TheForkCardCopiesAndHidesForTheDay) {
    DayScreenWorld world;
    // The day is served as well as the copy answer, because the day state refreshes during this
    // test and needs something to load.
    world.serve(DayJson::day(world.today()));
    world.answer("/api/tools/repeat-day", 200, {{"copied", 3}});
    int dismissed = 0;
    int planned = 0;
    const DayScreens screens({&world.api, &world.clock, &world.defaults, nullptr, {}, {}, {}});
    MorningForkCard card(screens.morningFork(&world.dayState, world.today()));
    QObject::connect(&card, &MorningForkCard::planMyDayRequested, [&] { ++planned; });
    QObject::connect(&card, &MorningForkCard::dismissed, [&] { ++dismissed; });
    card.resize(420, 320);
    card.show();
    card.copyButton()->click();
    QTRY_VERIFY_WITH_TIMEOUT(card.model()->copied().has_value(), 3000);
    // The number comes from the "copied" field of the answer. The copy button is hidden
    // afterwards, so the same copy cannot be started again from the card.
    EXPECT_EQ(card.messageLabel()->text(), QStringLiteral("3 meals copied from yesterday."));
    EXPECT_FALSE(card.copyButton()->isVisible());
    card.planButton()->click();
    EXPECT_EQ(planned, 1);
    card.dismissButton()->click();
    EXPECT_EQ(dismissed, 1);
    // Reads the dismissed days back from the stored defaults, not from the card, to show that
    // hiding it lasts beyond this widget.
    EXPECT_TRUE(MorningForkModel::loadDismissedDays(world.defaults, world.clock.now())
                    .contains(world.today()));
    // Lets a running refresh finish before the card and the world are destroyed at the end of the
    // test.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !world.dayState.isRefreshing(); }, 2000));
}

// Runs the assembled day body and not a lone card, to show that dismissing the fork makes the
// checklist take its place.
TEST(DayPlanEditorViewsTest, TheDayScreenShowsTheForkThenTheChecklistOnADayWithoutSlots) {
    DayScreenWorld world;
    QJsonObject day = DayJson::day(world.today());
    // The day gets targets but no slots, which is the state where the fork is offered first.
    day.insert("targets",
               QJsonObject{{"kcal", 1800}, {"proteinG", 120}, {"carbsG", 190}, {"fatG", 60}});
    world.show(day);
    // Declared before the body so that the host's pointer to it stays valid until the body is
    // gone.
    AppStore app{world.today()};
    std::unique_ptr<DayBodyView> owned(makeDayBodyView(
        new AppDayScreenHost(&app, nullptr), &world.dayState, nullptr, false,
        DayScreens({&world.api, &world.clock, &world.defaults, &world.scheduler, {}, {}, {}})));
    DayBodyView& body = *owned;
    body.resize(480, 900);
    body.show();
    QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<MorningForkCard*>(body.mainCard()) != nullptr, 3000);
    auto* fork = static_cast<MorningForkCard*>(body.mainCard());
    // The main card changes after this click, so the fork pointer must not be used again; the next
    // lookup goes through mainCard().
    fork->dismissButton()->click();
    QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<BlankDayChecklistCard*>(body.mainCard()) != nullptr,
                             3000);
    auto* checklist = static_cast<BlankDayChecklistCard*>(body.mainCard());
    EXPECT_EQ(checklist->display().header, QStringLiteral("START YOUR DAY"));
    ASSERT_FALSE(checklist->rows().isEmpty());
    EXPECT_TRUE(MorningForkModel::loadDismissedDays(world.defaults, world.clock.now())
                    .contains(world.today()));
}

// Builds each widget in a state worth seeing and hands it to renderBoth, with the size as the
// second argument. The builders return widgets from new and leave ownership to the renderer.
TEST(DayPlanEditorViewsTest, SnapshotsOfTheEditorsAndCards) {
    DayScreenWorld world;
    world.answer("/api/tools/list-training-types", 200, catalogue());
    renderBoth(
        QStringLiteral("UpNextTrainingCard"), {440, 380},
        [&] { return trainingCard(world, nullptr); },
        [](QWidget* widget) {
            auto* card = static_cast<UpNextTrainingCard*>(widget);
            // Waits for the catalogue so that the picture shows the loaded tokens and not a card
            // still without types.
            EXPECT_TRUE(
                QTest::qWaitFor([card] { return card->model()->allTypes().size() == 2; }, 2000));
        });
    renderBoth(QStringLiteral("AmountEditSheet"), {380, 420}, [] {
        AmountEditSheet::Fields fields;
        fields.context = {QStringLiteral("e1"), QStringLiteral("Greek yogurt"), 150,
                          QStringLiteral("breakfast"), false};
        fields.onSave = [](qint64) -> QCoro::Task<qint64> { co_return 1; };
        fields.onRemove = []() -> QCoro::Task<> { co_return; };
        return new AmountEditSheet(AmountEditModel::forSheet(fields));
    });
    renderBoth(QStringLiteral("MealDeviationSheet"), {420, 560}, [&] {
        MealDeviationSheet::Fields fields;
        fields.slot = slotOf(DayJson::meal("l", "Lunch"));
        fields.entries = {planEntry("a", 120.5, "Chicken rice bowl", 160),
                          planEntry("b", 50, "Side salad", 40)};
        fields.showsSkipWholeMeal = true;
        auto* sheet = new MealDeviationSheet(
            fields,
            DayScreens({&world.api, nullptr, nullptr, nullptr, {}, {}, {}}).mealDeviations(),
            [] {});
        // Marks the side salad as removed so that the picture contains a struck entry beside a
        // normal one. Only the 120.5 g bowl then counts: 120.5 × 1.60 = 192.8 kcal.
        sheet->model()->toggleRemoved("b");
        return sheet;
    });
    renderBoth(QStringLiteral("AnsweredSlotRows"), {420, 180}, [] {
        auto* host = new QWidget;
        auto* layout = new QVBoxLayout(host);
        layout->addWidget(new AnsweredSlotRow(
            {slotOf(DayJson::meal("b", "Breakfast", "done")), QStringLiteral("441 kcal"), {}}));
        layout->addWidget(
            new AnsweredSlotRow({slotOf(DayJson::slot("c", "checkup", "Morning checkup", "done")),
                                 std::nullopt, DayCheckupCompletion::partial(2, 3)}));
        layout->addWidget(
            new AnsweredSlotRow({slotOf(DayJson::meal("s", "Snack", "skipped")), {}, {}}));
        return host;
    });
    renderBoth(QStringLiteral("BlankDayChecklistCard"), {420, 260},
               [] { return new BlankDayChecklistCard(DayGaps::allCases(), false); });
    renderBoth(QStringLiteral("MorningForkCard"), {420, 300}, [&] {
        return new MorningForkCard(
            DayScreens({&world.api, &world.clock, &world.defaults, nullptr, {}, {}, {}})
                .morningFork(&world.dayState, world.today()));
    });
    renderBoth(QStringLiteral("TrainingTypeListSheet"), {340, 320}, [&] {
        TrainingTypeListSheet::Fields fields;
        fields.now = world.clock.now();
        TrainingTypeItem run, yoga;
        run.id = "t-run";
        run.name = "Running";
        yoga.id = "t-yoga";
        yoga.name = "Yoga";
        fields.types = {run, yoga};
        // The sheet reads and writes its selection through the two functions below. Both hold the
        // shared set, which keeps it alive after this builder has returned.
        auto selected = std::make_shared<QSet<QString>>(QSet<QString>{"t-run"});
        fields.selectedIds = {[selected] { return *selected; },
                              [selected](const QSet<QString>& ids) { *selected = ids; }};
        return new TrainingTypeListSheet(fields);
    });
    renderBoth(QStringLiteral("TrainingTokenView"), {240, 70}, [] {
        return new TrainingTokenView({QStringLiteral("Running"), true, {}});
    });
}
