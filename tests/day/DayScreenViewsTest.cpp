/*
 * Builds the day screen's widgets over the fake backend and checks what a user would see, hear
 * from a screen reader or click. Simple rows are checked through their static derive functions,
 * which need no window. The larger tests load a hand-written day into the store, build a body over
 * it, act on the body, its queue or its sheets, and read back widget state, app state or requests.
 * Delays in those bodies pass when a test advances the world's scheduler, while network answers
 * need the event loop to turn, hence the waits.
 */
#include "app/state/AppDayScreenHost.h"
#include "app/state/AppStore.h"
#include "day/DayScreenWorld.h"
#include "day/views/ActiveSlotHeader.h"
#include "day/views/AmountEditSheet.h"
#include "day/views/AnsweredSlotRow.h"
#include "day/views/DayBodyView.h"
#include "day/views/DayCompleteCard.h"
#include "day/views/DayScreensSetup.h"
#include "day/views/DaySummaryCard.h"
#include "day/views/DayTypeChipRow.h"
#include "day/views/EntryQuantityCell.h"
#include "day/views/LaterSlotRow.h"
#include "day/views/PastDayHistoryView.h"
#include "day/views/RepeatTomorrowCard.h"
#include "day/views/SlotQueueView.h"
#include "day/views/SlotUndoToast.h"
#include "day/views/UpNextEyebrow.h"
#include "day/views/UpNextMealCard.h"
#include "support/Await.h"
#include "support/Snapshot.h"
#include "ui/ModalPrimaryButtonStyle.h"
#include "ui/PulseFont.h"
#include "ui/SheetOverlay.h"
#include "ui/TransientBanner.h"

#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QVBoxLayout>

#include <gtest/gtest.h>

// The day screen's widgets: what the rows and cells show, one real click
// through the queue, the in-app-only drop rule, and pictures of each view in
// light and dark (KOLVANE_SNAPSHOT_DIR).

namespace {

// A day with two answered slots and three open ones, so lunch is the first still to do. The
// entries cover several shapes: verified with an amount, not verified with an amount, one without
// any amount (the salad), and one whose meal, snack, has no slot of its own.
QJsonObject todayJson(const QString& date, bool settled = false) {
    QJsonObject day = DayJson::day(
        date,
        {DayJson::slot("c", "checkup", "Morning checkup", "done", std::nullopt,
                       QStringLiteral("07:30")),
         DayJson::meal("b", "Breakfast", "done", QStringLiteral("08:00")),
         DayJson::meal("l", "Lunch", "upcoming", QStringLiteral("12:30")),
         DayJson::slot("t", "training", "Evening run", "upcoming", std::nullopt,
                       QStringLiteral("18:00")),
         DayJson::meal("d", "Dinner", "upcoming", QStringLiteral("19:30"))},
        {DayJson::entry("e1", QStringLiteral("breakfast"), 80, true, "Oatmeal", 370, 13, 60, 7),
         DayJson::entry("e2", QStringLiteral("breakfast"), 150, true, "Greek yogurt", 97, 9, 4, 5),
         DayJson::entry("e3", QStringLiteral("lunch"), 200, false, "Chicken rice bowl", 160, 11, 18,
                        4),
         DayJson::entry("e4", QStringLiteral("lunch"), std::nullopt, false, "Side salad", 40, 2, 5,
                        1),
         DayJson::entry("e5", QStringLiteral("dinner"), 250, false, "Salmon", 208, 20, 0, 13),
         DayJson::entry("e6", QStringLiteral("snack"), 30, false, "Almonds", 579, 21, 22, 50)});
    day.insert("streak", QJsonObject{{"current", 6}, {"longest", 9}});
    // Fixed figures, not sums: the entries with amounts come to about 1455 kcal, while the totals
    // say 1810 against a target of 1800. Changing the entries leaves these as they are.
    day.insert("totals",
               QJsonObject{{"kcal", 1810}, {"proteinG", 120}, {"carbsG", 190}, {"fatG", 60}});
    day.insert("targets",
               QJsonObject{{"kcal", 1800}, {"proteinG", 122}, {"carbsG", 188}, {"fatG", 61}});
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
    day.insert("activeTargetSource", "inferred");
    day.insert("catchUpSlots", QJsonArray{DayJson::meal("b", "Breakfast")});
    if (settled)
        day.insert("daySettled", true);
    return day;
}

// Adds the app's own state to the world. today() reads the base's clock, which already exists when
// this member is set up, so the app starts on the same day as the clock.
struct ViewWorld : DayScreenWorld {
    AppStore app{today()};

    // Each call gives a new view with a host of its own over the same app state, store, clock and
    // scheduler. Two bodies from one world therefore show the same day, and both take their delays
    // from the one scheduler. The caller owns the view and must delete it before the world.
    DayBodyView* makeBody(bool split = false) {
        return makeDayBodyView(new AppDayScreenHost(&app, nullptr), &dayState, nullptr, split,
                               DayScreens({&api, &clock, &defaults, &scheduler, {}, {}, {}}));
    }
};

// The layout hands the widgets to the returned host, which then deletes them with itself. The
// closing stretch takes the spare height, so the rows keep their own heights at the top.
QWidget* stack(const QList<QWidget*>& widgets) {
    auto* host = new QWidget;
    auto* layout = new QVBoxLayout(host);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    for (QWidget* widget : widgets)
        layout->addWidget(widget);
    layout->addStretch(1);
    return host;
}

DaySlotInstance slotOf(const QJsonObject& json) {
    return DaySlotInstance::fromJson(JsonReader(json));
}

} // namespace

TEST(DayScreenViewsTest, RowsAndCellsShowAndSpeakTheirFields) {
    const DaySlotInstance lunch =
        slotOf(DayJson::meal("l", "Lunch", "upcoming", QStringLiteral("12:30")));
    const DaySlotInstance dinner = slotOf(DayJson::meal("d", "Dinner"));

    // The second field says whether the slot is open, the third whether a click leads to a
    // checkup. Folded turns the chevron by -90 degrees, open leaves it at 0; the time joins the
    // spoken name when the slot has one.
    auto folded = ActiveSlotHeader::derive({dinner, false, false});
    EXPECT_EQ(folded.accessibleName, QStringLiteral("Dinner"));
    EXPECT_EQ(folded.accessibleDescription, QStringLiteral("Expands this slot."));
    EXPECT_EQ(folded.chevronDegrees, -90);
    EXPECT_EQ(folded.nameColor, ThemedColor(PulseColor::PulseInkSoft));
    auto open = ActiveSlotHeader::derive({lunch, true, false});
    EXPECT_EQ(open.accessibleName, QStringLiteral("Lunch at 12:30"));
    EXPECT_EQ(open.accessibleDescription, QStringLiteral("Collapses this slot."));
    EXPECT_EQ(open.chevronDegrees, 0);
    // The slot is still dinner: the flag, not the slot's type, makes this a checkup header with a
    // chevron pointing right.
    auto checkup = ActiveSlotHeader::derive({dinner, false, true});
    EXPECT_TRUE(checkup.chevronRight);
    EXPECT_EQ(checkup.chevronDegrees, 0);
    EXPECT_EQ(checkup.accessibleDescription, QStringLiteral("Opens this checkup."));

    EXPECT_EQ(LaterSlotRow::derive({slotOf(DayJson::meal("d", "Dinner", "upcoming", "19:30")), 640})
                  .accessibleName,
              QStringLiteral("Dinner, 640 kcal at 19:30"));
    // A known 0 is spoken, while an unknown amount leaves the kcal part out.
    EXPECT_EQ(LaterSlotRow::derive({dinner, 0}).accessibleName, QStringLiteral("Dinner, 0 kcal"));
    EXPECT_EQ(LaterSlotRow::derive({dinner, std::nullopt}).accessibleName,
              QStringLiteral("Dinner"));

    const QFont font = PulseFont::monoBold12();
    struct Cell {
        EntryQuantityCell::Fields fields;
        QString text;
        QString spoken;
    };
    // A set amount wins over a proposed one, so 250 beside 120 reads 250g, and 0 is an amount, not
    // a gap. 99.5 is rounded to 100. The spoken text is filled for the two cases where the figure
    // needs explaining: a proposal not saved yet, and no amount at all.
    const QList<Cell> cells{
        {{250, 120, true, font, 0}, "250g", ""},
        {{99.5, std::nullopt, false, font, 0}, "100g", ""},
        {{0, std::nullopt, false, font, 0}, "0g", ""},
        {{std::nullopt, 120, false, font, 0}, "120g", "proposed 120 grams, not saved yet"},
        {{std::nullopt, std::nullopt, false, font, 0}, "\u2014", "no amount yet, to be planned"},
    };
    for (const Cell& cell : cells) {
        const auto shown = EntryQuantityCell::derive(cell.fields);
        EXPECT_EQ(shown.text, cell.text);
        EXPECT_EQ(shown.accessibleName, cell.spoken);
    }
    EXPECT_EQ(UpNextEyebrow::text({DaySlotType::unknown, QString(), SlotAccent::blue}),
              QStringLiteral("UP NEXT \u00b7 NEXT"));
    EXPECT_EQ(UpNextEyebrow::text({DaySlotType::meal, QStringLiteral("12:30"), SlotAccent::blue}),
              QStringLiteral("UP NEXT \u00b7 MEAL \u00b7 12:30"));
}

TEST(DayScreenViewsTest, OnlyEntriesDraggedFromInsideTheAppDrop) {
    QMimeData entry;
    // The payload is the same e1 as in the plain text below, so the test shows that the MIME type
    // decides, not the content.
    entry.setData(QString::fromLatin1(UpNextMealCard::entryMimeType), "e1");
    QMimeData text;
    text.setText(QStringLiteral("e1"));
    QMimeData image;
    image.setImageData(QImage(2, 2, QImage::Format_RGB32));
    QObject source;
    EXPECT_TRUE(SlotQueueView::acceptsDrop(&source, &entry));
    // Qt reports a null source for a drag that began in another application; the right type does
    // not make up for that.
    EXPECT_FALSE(SlotQueueView::acceptsDrop(nullptr, &entry));
    // Plain text, even from inside the app, is not an entry.
    EXPECT_FALSE(SlotQueueView::acceptsDrop(&source, &text));
    EXPECT_FALSE(SlotQueueView::acceptsDrop(&source, &image));
}

TEST(DayScreenViewsTest, TheDayScreenShowsTheQueueAndALaterRowOpensOnClick) {
    ViewWorld world;
    world.show(todayJson(world.today()));
    std::unique_ptr<DayBodyView> body(world.makeBody());
    body->resize(480, 900);
    body->show();
    body->applyNow();
    SlotQueueView* queue = body->slotQueue();
    ASSERT_NE(queue, nullptr);
    EXPECT_TRUE(body->catchUpBanner()->isVisible());
    // The checkup and breakfast are done, so the queue opens on lunch, the first upcoming slot,
    // and dinner waits as a later row.
    EXPECT_EQ(queue->queue().activeSlotId, QStringLiteral("l"));
    LaterSlotRow* dinner = nullptr;
    for (auto* row : queue->rows()->findChildren<LaterSlotRow*>()) {
        if (row->display().name == QLatin1String("Dinner"))
            dinner = row;
    }
    ASSERT_NE(dinner, nullptr);
    QTest::mouseClick(dinner, Qt::LeftButton);
    DayScreenWorld::settle();
    EXPECT_EQ(queue->queue().activeSlotId, QStringLiteral("d"));

    // The input bar opens the chat.
    QTest::mouseClick(body->promptButton(), Qt::LeftButton);
    EXPECT_TRUE(world.app.chatSheetOpen());
    EXPECT_FALSE(world.app.composerDraft());

    // Split layout: no input bar; the window changing between the layouts
    // takes it away and brings it back.
    std::unique_ptr<DayBodyView> split(world.makeBody(true));
    split->show();
    // Null, not merely hidden: a view that starts in the split layout has built no bar, whereas
    // the other body keeps its bar and hides it.
    EXPECT_EQ(split->inputBar(), nullptr);
    EXPECT_TRUE(body->inputBar()->isVisible());
    body->setProperty("inSplitLayout", true);
    EXPECT_FALSE(body->inputBar()->isVisible());
    body->setProperty("inSplitLayout", false);
    EXPECT_TRUE(body->inputBar()->isVisible());
    // A view that starts beside the chat builds its bar when it first
    // leaves it, showing what the model says.
    split->setProperty("inSplitLayout", false);
    ASSERT_NE(split->inputBar(), nullptr);
    EXPECT_TRUE(split->inputBar()->isVisible());
    EXPECT_EQ(split->promptButton()->text(), body->promptButton()->text());
    EXPECT_EQ(split->planButton()->isVisibleTo(split->inputBar()),
              body->planButton()->isVisibleTo(body->inputBar()));
}

TEST(DayScreenViewsTest, TheUndoToastStaysInViewOfALongDay) {
    ViewWorld world;
    QJsonObject day = todayJson(world.today());
    // toArray gives a copy, so the longer list has to be put back under its key. Eight more meals
    // make thirteen slots, enough to run past a window 420 high.
    QJsonArray slotList = day.value("slots").toArray();
    for (int i = 0; i < 8; ++i)
        slotList.append(DayJson::meal(QStringLiteral("s%1").arg(i),
                                      QStringLiteral("Snack %1").arg(i), "upcoming",
                                      QStringLiteral("2%1:00").arg(i)));
    day.insert("slots", slotList);
    world.show(day);
    std::unique_ptr<DayBodyView> body(world.makeBody());
    // Shorter than the day: the end of the slot list is off screen.
    body->resize(480, 420);
    body->show();
    body->applyNow();
    DayScreenWorld::settle();
    SlotQueueView* queue = body->slotQueue();
    ASSERT_NE(queue, nullptr);
    // Without this the test would prove nothing, because a toast at the end of a list that fits is
    // in view anyway. The layout may need a few turns of the event loop, hence the wait.
    ASSERT_TRUE(waitUntil(
        [&] { return queue->mapTo(body.get(), QPoint(0, queue->height())).y() > body->height(); }));

    const auto toastOnScreen = [&] {
        return QRect(queue->toast()->mapTo(body.get(), QPoint(0, 0)), queue->toast()->size());
    };
    queue->model().showToast(QStringLiteral("Dinner skipped"), {});
    ASSERT_TRUE(waitUntil([&] { return queue->toast()->isVisible(); }));
    EXPECT_TRUE(waitUntil([&] { return body->rect().contains(toastOnScreen()); }))
        << toastOnScreen().y() << " of " << body->height();
    const QRect onScreen = toastOnScreen();

    // It follows the window's size, and goes with the toast.
    body->resize(480, 520);
    // The window grew by 100, so a toast that keeps to its lower part moves down; one fixed at its
    // first place would fail here.
    EXPECT_TRUE(waitUntil([&] { return toastOnScreen().y() > onScreen.y(); }));
    EXPECT_TRUE(body->rect().contains(toastOnScreen()));
    queue->model().clearToast();
    EXPECT_FALSE(queue->toast()->isVisible());
}

TEST(DayScreenViewsTest, SnapshotsOfTheDayScreen) {
    ViewWorld world;
    world.show(todayJson(world.today()));
    renderBoth(QStringLiteral("DayBodyView-today"), {480, 960}, [&] { return world.makeBody(); });

    world.show(todayJson(world.today(), true));
    renderBoth(QStringLiteral("DayBodyView-settled"), {480, 1100},
               [&] { return world.makeBody(); });

    // With slots the queue would win even on a past day, so the key is taken out and the plan's
    // entries lead to the history view.
    QJsonObject past = todayJson(world.offset(-3));
    past.remove("slots");
    past.insert("training", QJsonArray{QJsonObject{{"type", "Run"}, {"note", "5 km"}},
                                       QJsonObject{{"type", "Yoga"}}});
    // The app's date and the store's day must name the same day, or the screen counts as not ready
    // and shows no day card.
    world.app.setCurrentDate(world.offset(-3));
    world.show(past);
    renderBoth(QStringLiteral("DayBodyView-past"), {480, 760}, [&] { return world.makeBody(); });
}

TEST(DayScreenViewsTest, SnapshotsOfTheCards) {
    ViewWorld world;
    const DayState day = DayJson::decode(todayJson(world.today(), true));
    world.show(todayJson(world.today(), true));

    renderBoth(QStringLiteral("SlotQueueRows"), {420, 330}, [&] {
        const auto slot = [](const QJsonObject& json) { return slotOf(json); };
        return stack(
            {new ActiveSlotHeader(
                 {slot(DayJson::meal("l", "Lunch", "upcoming", "12:30")), true, false}),
             new ActiveSlotHeader(
                 {slot(DayJson::meal("l", "Lunch", "upcoming", "12:30")), false, false}),
             new ActiveSlotHeader(
                 {slot(DayJson::slot("c", "checkup", "Evening checkup")), true, true}),
             new LaterSlotRow({slot(DayJson::meal("d", "Dinner", "upcoming", "19:30")), 640}),
             new AnsweredSlotRow({slot(DayJson::meal("b", "Breakfast", "done")),
                                  QStringLiteral("441 kcal"), std::nullopt}),
             new SlotUndoToast({QStringLiteral("Dinner skipped"), false})});
    });

    renderBoth(QStringLiteral("DayCompleteCard"), {440, 320}, [&] {
        // Lives just for this call, while the card it helps to build is drawn after the return, so
        // what it hands out must not depend on it.
        const DayScreens screens(
            {&world.api, &world.clock, &world.defaults, &world.scheduler, {}, {}, {}});
        return new DayCompleteCard({day.streak, true, world.today()}, screens.dayComplete(),
                                   screens.repeatTomorrow(&world.dayState, world.today()));
    });

    renderBoth(QStringLiteral("RepeatTomorrowCard"), {440, 200}, [&] {
        auto* card = new RepeatTomorrowCard(
            DayScreens({&world.api, &world.clock, nullptr, nullptr, {}, {}, {}})
                .repeatTomorrow(&world.dayState, world.today()));
        return card;
    });

    renderBoth(QStringLiteral("DayTypeChipRow"), {360, 60}, [&] {
        return new DayTypeChipRow(std::make_unique<DayTypeChipModel>(&world.dayState, &world.api,
                                                                     &world.clock, world.today()));
    });

    renderBoth(QStringLiteral("PastDayHistoryView"), {420, 420},
               [&] { return new PastDayHistoryView(day, world.today()); });

    // The summary card takes a GetMealPlanOutput, not a day, so the entries are written back to
    // JSON and wrapped in that shape. The plan can be read here because todayJson has entries;
    // DayJson::day leaves the plan out for an empty list.
    QJsonArray entries;
    for (const auto& entry : day.plan->entries)
        entries.append(entry.toJson());
    const QJsonObject output{
        {"entries", entries},
        {"totals", QJsonObject{{"kcal", 0}, {"proteinG", 0}, {"carbsG", 0}, {"fatG", 0}}},
        {"mealBreakdown", QJsonArray{}}};
    const auto payload = GetMealPlanOutput::fromOutput(output);
    ASSERT_TRUE(payload);
    renderBoth(QStringLiteral("DaySummaryCard"), {420, 520},
               [&] { return new DaySummaryCard(*payload); });

    renderBoth(QStringLiteral("ReplyBanner"), {360, 60}, [&] {
        return new TransientBanner({DayScreenModel::bannerText(world.offset(-1), world.clock.now()),
                                    QStringLiteral("bubble.left.fill"), PulseColor::PulseBlue});
    });
}

TEST(DayScreenViewsTest, ThePickerSwitchesTheDayType) {
    ViewWorld world;
    world.show(todayJson(world.today()));
    world.answer("/api/tools/set-day-type", 200, {{"ok", true}});
    // In a window that presents sheets inside it, as the app's does.
    QWidget window;
    window.resize(800, 600);
    SheetOverlay* overlay = SheetOverlay::install(&window);
    auto* row = new DayTypeChipRow(std::make_unique<DayTypeChipModel>(&world.dayState, &world.api,
                                                                      &world.clock, world.today()),
                                   &window);
    row->resize(360, 40);
    window.show();
    ASSERT_TRUE(row->chip());
    EXPECT_EQ(row->chip()->displayName, QStringLiteral("Training day"));
    row->openPicker();
    ASSERT_NE(row->picker(), nullptr);
    // A panel of the window, not a window of its own.
    EXPECT_FALSE(row->picker()->isWindow());
    EXPECT_EQ(overlay->top(), row->picker());
    for (ColorScheme scheme : {ColorScheme::light, ColorScheme::dark})
        Snapshot::render(row->picker(), {420, 420}, scheme, QStringLiteral("DayTypePickerSheet"));
    // Drawn, the panel is back in its window.
    row->picker()->show();
    // The picker's buttons carry the type's id as their object name. t2 is Rest, which is not the
    // active type, so the click asks for a real change.
    auto* rest = row->picker()->findChild<QAbstractButton*>(QStringLiteral("t2"));
    ASSERT_NE(rest, nullptr);
    // Set up before the click so that no signal is missed. wait returns true for a signal that
    // arrives while it waits, so the test relies on the picker closing later than click() itself.
    QSignalSpy closed(row->picker(), &QDialog::finished);
    rest->click();
    EXPECT_TRUE(closed.wait(3000));
    EXPECT_EQ(world.requestsTo("/api/tools/set-day-type").size(), 1u);
}

TEST(DayScreenViewsTest, AnAmountSheetOnItsOwnTimerClosesSafelyWhileItTellsAGoneEntry) {
    // Built without a scheduler, the sheet waits on a timer of its own; it
    // may go (Escape, sign-out, quit) while that wait still runs.
    AmountEditSheet::Fields fields;
    fields.context = {QStringLiteral("e3"), QStringLiteral("Chicken rice bowl"), 200, std::nullopt,
                      false};
    // Answers that 0 entries were updated, which the sheet takes as a gone entry. The lambda
    // captures nothing, so the coroutine has no captured state that could die before it.
    fields.onSave = [](qint64) -> QCoro::Task<qint64> { co_return 0; };
    auto sheet = std::make_unique<AmountEditSheet>(AmountEditModel::forSheet(std::move(fields)));
    sheet->model()->setAmountText(QStringLiteral("180"));
    sheet->saveButton()->click();
    QTRY_VERIFY_WITH_TIMEOUT(!sheet->errorText().isEmpty(), 3000);
    EXPECT_EQ(sheet->errorText(), QStringLiteral("That entry is no longer on this day."));
    // The notice is up, so the wait before closing has begun; the sheet is deleted in the middle
    // of it.
    sheet.reset();
}

TEST(DayScreenViewsTest, TheAmountSheetSavesAndTellsAGoneEntry) {
    ViewWorld world;
    world.show(todayJson(world.today()));
    std::unique_ptr<DayBodyView> body(world.makeBody());
    body->resize(480, 900);
    body->show();
    body->model().entryTapped(
        {QStringLiteral("e3"), QStringLiteral("Chicken rice bowl"), 200, std::nullopt});
    ASSERT_NE(body->amountSheet(), nullptr);
    auto* sheet = body->amountSheet()->findChild<AmountEditSheet*>();
    ASSERT_NE(sheet, nullptr);

    world.answer("/api/tools/update-meal-entries", 200, {{"ok", true}, {"updatedCount", 0}});
    sheet->model()->setAmountText(QStringLiteral("180"));
    sheet->saveButton()->click();
    QTRY_VERIFY_WITH_TIMEOUT(!sheet->errorText().isEmpty(), 3000);
    EXPECT_EQ(sheet->errorText(), QStringLiteral("That entry is no longer on this day."));
    // The notice stays until the screen's scheduler closes the sheet.
    QPointer<QDialog> gone = body->amountSheet();
    // Comes after the notice was seen, because the delay starts with it; time advanced before that
    // would not count towards closing.
    world.scheduler.advance(AmountEditModel::goneDelayMs);
    QTRY_VERIFY_WITH_TIMEOUT(!body->model().amountEdit().has_value(), 3000);
    QTRY_VERIFY_WITH_TIMEOUT(gone.isNull(), 3000);
    body->model().entryTapped(
        {QStringLiteral("e3"), QStringLiteral("Chicken rice bowl"), 200, std::nullopt});
    QTRY_VERIFY_WITH_TIMEOUT(body->amountSheet() != nullptr, 3000);
    sheet = body->amountSheet()->findChild<AmountEditSheet*>();
    ASSERT_NE(sheet, nullptr);
    sheet->model()->setAmountText(QStringLiteral("180"));
    // The second sheet has not saved yet, so the last request is still the first sheet's, with the
    // typed 180 and not the entry's 200.
    EXPECT_EQ(
        DayScreenWorld::bodyOf(world.requestsTo("/api/tools/update-meal-entries").back()),
        (QJsonObject{{"edits", QJsonArray{QJsonObject{
                                   {"id", "e3"}, {"changes", QJsonObject{{"amountG", 180}}}}}}}));

    world.answer("/api/tools/update-meal-entries", 200, {{"ok", true}, {"updatedCount", 1}});
    QPointer<QDialog> dialog = body->amountSheet();
    sheet->saveButton()->click();
    // The dialog may be hidden before it is deleted, so either will do here; the model's edit has
    // to be empty as well, which the next check covers.
    QTRY_VERIFY_WITH_TIMEOUT(dialog.isNull() || !dialog->isVisible(), 3000);
    QTRY_VERIFY_WITH_TIMEOUT(!body->model().amountEdit().has_value(), 3000);
}
