/*
 * Walks the keyboard focus through real windows, one case to a table row, and asks after each
 * press or click which widget has the focus and whether a ring is drawn. A parameterized test runs
 * the rows by index and hands each one the fixture's ring overlay. Cases set up their own backend
 * answers and windows, wait until the window is active, since key input needs that, and then send
 * events. Keys often go to whatever has the focus, not to the expected widget, so misplaced focus
 * shows up as lost typing.
 */
#include "KeyboardWalk.h"
#include "app/AppServices.h"
#include "app/state/AppStore.h"
#include "auth/AuthWorld.h"
#include "auth/views/MagicLinkSentView.h"
#include "auth/views/SignInTextField.h"
#include "chat/views/DrawerDayRow.h"
#include "chat/views/PasteableComposerField.h"
#include "chat/views/StreamErrorPill.h"
#include "day/DayKey.h"
#include "day/DayScreenWorld.h"
#include "day/MyDayEditorModel.h"
#include "day/views/MyDayEditorSheet.h"
#include "day/views/SlotRowView.h"
#include "food/views/EstimateNumberField.h"
#include "health/ManageTrainingTypesModel.h"
#include "onboarding/OnboardingScreens.h"
#include "onboarding/views/CoachMarkOverlay.h"
#include "onboarding/views/NotificationsRationaleView.h"
#include "onboarding/views/OnboardingRootView.h"
#include "support/AppDataSandbox.h"
#include "support/LayoutCheck.h"
#include "ui/FocusRing.h"
#include "ui/FocusRingOverlay.h"
#include "ui/KeyboardPolicy.h"
#include "ui/SheetOverlay.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QTimeEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Where the focus goes as the user works with the mouse and the keyboard,
// one case a row: it never lands where the keys typed next go nowhere, Tab
// never reaches what a layer covers, and a click never draws a ring.
struct FocusCase {
    // The part before the colon becomes the test's name, so it must be unique and made of letters
    // and digits; the rest only explains the case in a failure trace.
    const char* name;
    // Must return void, because ASSERT macros leave the function with a plain return.
    std::function<void(const FocusRingOverlay&)> walk;
};

// The window may hold more than one composer, so this returns the first visible one, or null if
// none shows.
PasteableComposerField* shownComposer(QWidget* window) {
    for (auto* field : window->findChildren<PasteableComposerField*>())
        if (field->isVisible())
            return field;
    return nullptr;
}

// With the drawer open at `size`: no Tab stop lies in the day under the
// veil, and Tab goes round what shows (the drawer, and the chat beside it
// in the split layout).
void walkTheOpenDrawer(QSize size, const FocusRingOverlay& rings) {
    SignedInWindow world(size, QJsonObject{{"date", "2026-03-14"}});
    // A failed ASSERT leaves only this helper, which is the last thing its callers do, so nothing
    // runs on after it.
    ASSERT_TRUE(world.waitForShell());
    ASSERT_TRUE(QTest::qWaitForWindowActive(world.window.get()));
    world.shell()->buildNow();
    QWidget* window = world.window.get();
    world.services->appStore().setDrawerOpen(true);
    // Brings the drawer to its final place before the Tab stops are listed, since the list depends
    // on what is showing.
    world.shell()->settle();
    EXPECT_TRUE(LayoutCheck::waitUntilSettled(window));
    const QList<QWidget*> stops = KeyboardPolicy::tabStops(window);
    ASSERT_FALSE(stops.isEmpty());
    bool inDrawer = false;
    bool inChat = false;
    for (QWidget* stop : stops) {
        EXPECT_FALSE(world.shell()->dayBody()->isAncestorOf(stop)) << describe(stop).toStdString();
        inDrawer = inDrawer || world.shell()->drawer()->isAncestorOf(stop);
        inChat = inChat || world.shell()->chatPanel()->isAncestorOf(stop);
    }
    EXPECT_TRUE(inDrawer);
    // The chat has to offer stops in the split layout and none in the overlay layout, where the
    // drawer takes its place.
    EXPECT_EQ(inChat, world.shell()->inSplitLayout());
    stops.first()->setFocus(Qt::TabFocusReason);
    // Presses Tab once per stop, so the last press has to wrap. With three stops the focus goes
    // from the first to indexes 1, 2 and then 0.
    for (qsizetype i = 0; i < stops.size(); ++i) {
        press(Qt::Key_Tab);
        QWidget* focus = QApplication::focusWidget();
        EXPECT_EQ(focus, stops.at((i + 1) % stops.size())) << describe(focus).toStdString();
        // Focus that came by keyboard must be visible on each stop.
        EXPECT_TRUE(rings.isDrawnAround(focus)) << describe(focus).toStdString();
    }
}

// A static inside a function, so the list is built on first use; the suite registration below
// needs it before main() runs.
const QList<FocusCase>& focusCases() {
    static const QList<FocusCase> cases = {
        {"RetryPill: once it goes, the keys typed next go to the composer",
         [](const FocusRingOverlay& rings) {
             SignedInWindow world({1100, 760}, QJsonObject{{"date", "2026-03-14"}});
             // Makes the first load of the threads fail, which brings up the pill with its retry.
             world.backend.on("GET", "/api/chat/threads",
                              FakeBackend::Response::json(500, R"({"error":"down"})"));
             ASSERT_TRUE(world.waitForShell());
             ASSERT_TRUE(QTest::qWaitForWindowActive(world.window.get()));
             QWidget* window = world.window.get();
             StreamErrorPill* pill = nullptr;
             ASSERT_TRUE(waitUntil([&] {
                 for (StreamErrorPill* shown : window->findChildren<StreamErrorPill*>())
                     if (shown->isVisible())
                         pill = shown;
                 return pill != nullptr;
             }));
             // The good answer has to be in place before the click, or the retry would fail too
             // and the pill would stay.
             world.backend.on("GET", "/api/chat/threads", FakeBackend::Response::json(200, "[]"));
             // The pill may be deleted when it goes; the QPointer then turns null, where the plain
             // pointer would dangle.
             QPointer<StreamErrorPill> clicked = pill;
             QTest::qWait(400); // (its entrance over)
             QTest::mouseClick(pill, Qt::LeftButton);
             ASSERT_TRUE(waitUntil([&] { return !clicked || !clicked->isVisible(); }))
                 << world.backend.requestCount();
             QTest::qWait(50);
             // Looked up only now, after the reload, so that it is the composer the user would
             // see.
             PasteableComposerField* composer = shownComposer(window);
             ASSERT_NE(composer, nullptr);
             EXPECT_EQ(QApplication::focusWidget(), composer)
                 << describe(QApplication::focusWidget()).toStdString();
             // The retry was a mouse click, so handing the focus on must not draw a ring.
             EXPECT_TRUE(!rings.ring() || rings.ring()->isHidden());
             // Typed into whatever holds the focus; the text reaching the composer proves the
             // point of the case.
             QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("hi"));
             EXPECT_EQ(composer->toPlainText(), QStringLiteral("hi"));
         }},
        {"DrawerBesideTheChat: Tab skips the day under the veil, the chat stays",
         [](const FocusRingOverlay& rings) {
             // Wide enough for the split layout, so the chat must be among the stops.
             walkTheOpenDrawer({1100, 760}, rings);
         }},
        {"DrawerOverTheDay: Tab goes round the drawer alone",
         [](const FocusRingOverlay& rings) {
             // Too narrow to split, so no stop may lie in the chat.
             walkTheOpenDrawer({800, 600}, rings);
         }},
        {"AccountSheet: a click on any of its controls draws no ring",
         [](const FocusRingOverlay& rings) {
             SignedInWindow world({800, 600}, QJsonObject{{"date", "2026-03-14"}});
             ASSERT_TRUE(world.waitForShell());
             ASSERT_TRUE(QTest::qWaitForWindowActive(world.window.get()));
             world.services->appStore().setSheetOpen(ShellSheet::account, true);
             SheetPanel* panel = nullptr;
             // The panel is found through the overlay on the shell, which may not exist yet on the
             // first tries.
             ASSERT_TRUE(waitUntil([&] {
                 SheetOverlay* overlay = SheetOverlay::find(world.shell());
                 panel = overlay ? overlay->top() : nullptr;
                 return panel != nullptr;
             }));
             EXPECT_TRUE(LayoutCheck::waitUntilSettled(panel));
             int clicked = 0;
             for (QWidget* stop : KeyboardPolicy::tabStops(panel)) {
                 auto* button = qobject_cast<QAbstractButton*>(stop);
                 if (!button)
                     continue;
                 // Scrolls the button into view in each scroll area that encloses it, since a
                 // click needs it on screen.
                 for (QWidget* up = button->parentWidget(); up && up != panel;
                      up = up->parentWidget())
                     if (auto* scroll = qobject_cast<QScrollArea*>(up))
                         scroll->ensureWidgetVisible(button);
                 QTest::qWait(10);
                 // Passes over buttons that take no focus from a click and those whose centre is
                 // still covered or cut off, because the press lands on the centre.
                 if (!(button->focusPolicy() & Qt::ClickFocus) ||
                     !button->visibleRegion().contains(button->rect().center()))
                     continue;
                 // (A menu opens on the press itself.)
                 if (auto* tool = qobject_cast<QToolButton*>(button); tool && tool->menu())
                     continue;
                 if (auto* push = qobject_cast<QPushButton*>(button); push && push->menu())
                     continue;
                 SCOPED_TRACE(describe(button).toStdString());
                 // Taken before the press, as the reference for how the button looks without the
                 // focus.
                 const QImage unfocused = button->grab().toImage();
                 QTest::mousePress(button, Qt::LeftButton);
                 // Letting go outside the button gives it the focus without triggering it; a full
                 // click could close the sheet or change a setting halfway through the loop.
                 QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(-8, -8));
                 QTest::qWait(20);
                 EXPECT_TRUE(button->hasFocus());
                 EXPECT_FALSE(FocusRing::shows(button));
                 EXPECT_TRUE(!rings.ring() || rings.ring()->isHidden());
                 // Compares pixels, so it also catches a focus mark that the button paints itself
                 // and the ring checks would miss.
                 EXPECT_TRUE(button->grab().toImage() == unfocused);
                 ++clicked;
             }
             // Guards against the loop skipping nearly everything and passing with nothing tested.
             EXPECT_GT(clicked, 3);
             // The keyboard's focus still shows.
             QAbstractButton* advanced = buttonNamed(panel, QObject::tr("ADVANCED"));
             ASSERT_NE(advanced, nullptr);
             // Moves the focus off the buttons first, so that it reaches this one by Tab and not
             // from an earlier click.
             panel->setFocus(Qt::OtherFocusReason);
             tabTo(panel, advanced);
             ASSERT_TRUE(advanced->hasFocus());
             EXPECT_TRUE(FocusRing::shows(advanced));
         }},
        {"NumberBox: digits typed into a box showing 0 take the 0's place",
         [](const FocusRingOverlay&) {
             QWidget window;
             auto* layout = new QVBoxLayout(&window);
             auto* other = new QPushButton(QStringLiteral("Other"));
             auto* grams =
                 new EstimateNumberField({QStringLiteral("Grams"), 0, QStringLiteral("g")});
             layout->addWidget(other);
             layout->addWidget(grams);
             window.resize(360, 160);
             window.show();
             // A window of the test's own has to be made active by hand before it can take key
             // input.
             QApplication::setActiveWindow(&window);
             ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
             // The ways leave the cursor or selection in different states, and the typed digits
             // must replace the 0 after each of them. A click with no point given lands on the
             // centre of the field.
             const QList<std::pair<const char*, std::function<void()>>> ways = {
                 {"clicked at its start",
                  [&] { QTest::mouseClick(grams->field(), Qt::LeftButton, {}, QPoint(2, 6)); }},
                 {"clicked at its end", [&] { QTest::mouseClick(grams->field(), Qt::LeftButton); }},
                 {"reached with Tab",
                  [&] {
                      other->setFocus(Qt::OtherFocusReason);
                      QTest::keyClick(other, Qt::Key_Tab);
                  }},
             };
             for (const auto& [way, focus] : ways) {
                 SCOPED_TRACE(way);
                 // Puts the 0 back and the focus elsewhere, so no round benefits from the one
                 // before.
                 grams->setValue(0);
                 other->setFocus(Qt::OtherFocusReason);
                 focus();
                 QTest::qWait(20);
                 ASSERT_TRUE(grams->field()->hasFocus());
                 QTest::keyClicks(grams->field(), QStringLiteral("250"));
                 // If the 0 stayed, this would read 0250 or 2500, depending on where the cursor
                 // was.
                 EXPECT_EQ(grams->field()->text(), QStringLiteral("250"));
                 // Return commits the text, and only then is the number read back.
                 QTest::keyClick(grams->field(), Qt::Key_Return);
                 EXPECT_EQ(grams->value(), 250);
             }
         }},
        {"DrawerDays: Tab and Up and Down reach each day of the history; Return and Space open it",
         [](const FocusRingOverlay& rings) {
             SignedInWindow world({800, 600}, QJsonObject{{"date", "2026-03-14"}});
             // A chat three days ago: the days since are rows too.
             const QString earliest = DayKey::offsetDays(-3, QDateTime::currentDateTime());
             world.backend.on(
                 "GET", "/api/chat/threads",
                 FakeBackend::Response::json(
                     200, QJsonDocument(QJsonObject{{"threads",
                                                     QJsonArray{QJsonObject{
                                                         {"id", "t1"},
                                                         {"threadLocalDate", earliest},
                                                         {"createdAt", earliest + "T08:00:00Z"}}}}})
                              .toJson()
                              .toStdString()));
             ASSERT_TRUE(world.waitForShell());
             ASSERT_TRUE(QTest::qWaitForWindowActive(world.window.get()));
             world.shell()->buildNow();
             QWidget* window = world.window.get();
             AppStore& app = world.services->appStore();
             // Used for both openings. It collects the rows anew each time, because those from an
             // earlier opening may be gone.
             const auto openDrawer = [&] {
                 app.setDrawerOpen(true);
                 world.shell()->settle();
                 QList<DrawerDayRow*> rows;
                 EXPECT_TRUE(waitUntil([&] {
                     // The condition is tried repeatedly, so rows from a failed try have to be
                     // dropped or the count would add up.
                     rows.clear();
                     for (DrawerDayRow* row :
                          world.shell()->drawer()->findChildren<DrawerDayRow*>())
                         if (row->isVisible())
                             rows << row;
                     return rows.size() == 4;
                 }));
                 EXPECT_TRUE(LayoutCheck::waitUntilSettled(window));
                 // Child order need not match what is on screen; the arrow-key checks need the
                 // rows in reading order.
                 std::stable_sort(rows.begin(), rows.end(), readsBefore);
                 return rows;
             };
             QList<DrawerDayRow*> rows = openDrawer();
             ASSERT_EQ(rows.size(), 4);
             const QList<QWidget*> stops = KeyboardPolicy::tabStops(window);
             for (DrawerDayRow* row : rows)
                 EXPECT_TRUE(stops.contains(row)) << describe(row).toStdString();
             tabTo(window, rows.first());
             ASSERT_TRUE(rows.first()->hasFocus())
                 << describe(QApplication::focusWidget()).toStdString();
             EXPECT_TRUE(rings.isDrawnAround(rows.first()));
             // Down goes from day to day with the ring, and stops at the last.
             for (qsizetype i = 1; i <= rows.size(); ++i) {
                 press(Qt::Key_Down);
                 QWidget* expected = rows.at(std::min(i, rows.size() - 1));
                 EXPECT_EQ(QApplication::focusWidget(), expected)
                     << describe(QApplication::focusWidget()).toStdString();
                 EXPECT_TRUE(rings.isDrawnAround(expected));
             }
             press(Qt::Key_Up);
             // One step up from the last row, index 3.
             ASSERT_EQ(QApplication::focusWidget(), rows.at(2));
             // Return opens the day, as a click does: the app moves to it and
             // the drawer closes.
             const QString day = rows.at(2)->day();
             press(Qt::Key_Return);
             EXPECT_TRUE(waitUntil([&] { return app.currentDate() == day && !app.drawerOpen(); }))
                 << app.currentDate().toStdString();
             // And so does Space.
             rows = openDrawer();
             ASSERT_EQ(rows.size(), 4);
             // Closing the drawer may have left the focus outside it, so the walk is given a start
             // within the drawer.
             if (!world.shell()->drawer()->isAncestorOf(QApplication::focusWidget()))
                 world.shell()->drawer()->setFocus(Qt::OtherFocusReason);
             tabTo(window, rows.at(1));
             ASSERT_TRUE(rows.at(1)->hasFocus());
             const QString other = rows.at(1)->day();
             press(Qt::Key_Space);
             EXPECT_TRUE(waitUntil([&] { return app.currentDate() == other && !app.drawerOpen(); }))
                 << app.currentDate().toStdString();
         }},
        {"CodeField: after a wrong code the keys typed next go into the field",
         [](const FocusRingOverlay&) {
             AuthWorld world;
             // A refusal that still leaves tries, so the screen should go on accepting a code.
             world.backend.on(
                 "POST", kCodePath,
                 FakeBackend::Response::json(400, R"({"error":"invalid_code","attemptsLeft":4})"));
             MagicLinkSentView view(world.screens.magicLinkSent(QStringLiteral("ada@example.com")));
             view.resize(800, 600);
             view.show();
             QApplication::setActiveWindow(&view);
             ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
             QLineEdit* field = view.codeField();
             // The view is expected to focus its field by itself; the test never sets the focus.
             ASSERT_TRUE(waitUntil([&] { return field->hasFocus(); }));
             QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("abcxyz"));
             press(Qt::Key_Return);
             // Waits for the message and for the field to be enabled again. A disabled widget
             // cannot hold the focus in Qt, so checking earlier would prove nothing.
             ASSERT_TRUE(waitUntil([&] {
                 return view.pillView() &&
                        view.pillView()->fields().text ==
                            QStringLiteral("Wrong code. 4 tries left.") &&
                        field->isEnabled();
             }));
             QTest::qWait(50);
             EXPECT_EQ(QApplication::focusWidget(), field)
                 << describe(QApplication::focusWidget()).toStdString();
             QWidget* focus = QApplication::focusWidget();
             // Falls back to the view when nothing has the focus, so a lost focus fails the next
             // check instead of passing a null widget on.
             QTest::keyClick(focus ? focus : &view, Qt::Key_Backspace);
             // The typed abcxyz is held in capitals, and one Backspace takes the Z off the end:
             // ABCXYZ becomes ABCXY.
             EXPECT_EQ(view.model().fields().rawCode, QStringLiteral("ABCXY"));
         }},
        {"RemindersQuestion: Return turns the reminders on with no Tab first",
         [](const FocusRingOverlay&) {
             AppDataSandbox sandbox;
             FakeBackend backend;
             backend.on("GET", "/api/chat/threads",
                        FakeBackend::Response::json(200, R"({"threads":[]})"));
             backend.on("GET", "/api/chat/day-state", FakeBackend::Response::json(200, "{}"));
             AppServices services(backend.baseUrl());
             QPointer<QLineEdit> typedIn;
             // The sign-in screen is replaced by a lone text field, which gives the test something
             // to hold the focus before the step changes.
             OnboardingRootView root(services.onboardingScreens().root(),
                                     [&typedIn](QWidget* parent) {
                                         auto* signIn = new QLineEdit(parent);
                                         typedIn = signIn;
                                         return signIn;
                                     });
             root.resize(800, 600);
             services.onboarding().goTo(OnboardingStep::signIn);
             root.show();
             QApplication::setActiveWindow(&root);
             ASSERT_TRUE(QTest::qWaitForWindowActive(&root));
             root.settle();
             ASSERT_NE(typedIn, nullptr);
             // The interesting start: the focus is in a field whose screen is about to be
             // replaced, and the next screen has to claim it.
             typedIn->setFocus(Qt::MouseFocusReason);
             services.onboarding().goTo(OnboardingStep::notificationsRationale);
             root.settle();
             auto* rationale = qobject_cast<NotificationsRationaleView*>(root.currentScreen());
             ASSERT_NE(rationale, nullptr);
             QTest::qWait(50);
             QWidget* focus = QApplication::focusWidget();
             // No Tab and no click come first, so Return works only if the new screen has already
             // put the focus on its main button.
             QTest::keyClick(focus ? focus : &root, Qt::Key_Return);
             // Either outcome counts, because the request may be over before the first look.
             EXPECT_TRUE(waitUntil([&] {
                 return rationale->model().requestInFlight() ||
                        services.onboarding().step() == OnboardingStep::finished;
             }));
         }},
        {"CoachMark: Tab stays on the tip, Return and Escape close it, as a click on the dim "
         "does, and the focus goes back to the field typed in",
         [](const FocusRingOverlay&) {
             for (const int key : {int(Qt::Key_Return), int(Qt::Key_Escape)}) {
                 SCOPED_TRACE(key == Qt::Key_Return ? "Return" : "Escape");
                 QWidget window;
                 auto* field = new QLineEdit(&window);
                 // At y 500 the field lies well below the tip's target, which ends at y 160, so it
                 // is under the dim.
                 field->setGeometry(20, 500, 300, 30);
                 window.resize(800, 600);
                 window.show();
                 QApplication::setActiveWindow(&window);
                 ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
                 field->setFocus(Qt::MouseFocusReason);
                 int dismissed = 0;
                 // Turns null when the tip is deleted, which is what the wait below looks for.
                 QPointer<CoachMarkOverlay> tip = new CoachMarkOverlay(
                     {QRectF(20, 100, 300, 60), QStringLiteral("Your day plan"),
                      QStringLiteral("Everything you logged lives here."),
                      QStringLiteral("Got it")},
                     &window);
                 // Gone once dismissed, as the shell lets its tip go.
                 QObject::connect(tip, &CoachMarkOverlay::dismissed, [&dismissed, &tip] {
                     ++dismissed;
                     // The signal comes from the tip itself, so deletion waits for the event loop;
                     // deleting it here would destroy it in the middle of its own call.
                     tip->deleteLater();
                 });
                 tip->setGeometry(window.rect());
                 tip->show();
                 // Showing the tip is enough to bring the focus in from the field.
                 ASSERT_TRUE(tip->isAncestorOf(QApplication::focusWidget()))
                     << describe(QApplication::focusWidget()).toStdString();
                 // Tab does not leave the tip for the field under its dim.
                 press(Qt::Key_Tab);
                 EXPECT_EQ(QApplication::focusWidget(), tip->ctaButton())
                     << describe(QApplication::focusWidget()).toStdString();
                 press(key);
                 ASSERT_TRUE(waitUntil([&] { return !tip; }));
                 // Exactly one signal, so a key press cannot dismiss the tip twice.
                 EXPECT_EQ(dismissed, 1);
                 // Checked after the tip is gone, when Qt could otherwise leave the focus nowhere.
                 EXPECT_EQ(QApplication::focusWidget(), field)
                     << describe(QApplication::focusWidget()).toStdString();
             }
         }},
        {"MyDayTime: Return in the time editor saves the time, as \"Set time\" does",
         [](const FocusRingOverlay&) {
             Fixture f;
             // One breakfast slot at 08:00 with no weekday overrides, so a saved 09:45 can only
             // come from the edit.
             f.world.answer(
                 "/api/tools/get-day-structure", 200,
                 {{"slots", QJsonArray{QJsonObject{{"id", "b"},
                                                   {"slotType", "meal"},
                                                   {"name", "Breakfast"},
                                                   {"usualTime", "08:00"},
                                                   {"sortOrder", 0},
                                                   {"weekdayOverrides", QJsonArray{}}}}}});
             f.world.answer("/api/tools/update-day-slot", 200,
                            {{"slot", QJsonObject{{"id", "b"}}}});
             f.world.answer("/api/tools/list-training-types", 200, {{"types", QJsonArray{}}});
             MyDayEditorModel::Inputs inputs;
             inputs.onStructureChanged = [] {};
             inputs.onSetupFromPlan = [] {};
             auto* dialog = f.own(new QDialog);
             auto* layout = new QVBoxLayout(dialog);
             auto* sheet = new MyDayEditorSheet(
                 std::make_unique<MyDayEditorModel>(&f.world.api, &f.world.scheduler, inputs,
                                                    nullptr, &f.world.clock),
                 new ManageTrainingTypesModel(&f.world.api, &f.world.clock, false, [] {}));
             layout->addWidget(sheet);
             dialog->resize(460, 600);
             dialog->show();
             QApplication::setActiveWindow(dialog);
             ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
             // Called by hand, as the sheet is shown here in a plain dialog; the slot row is
             // awaited after it.
             sheet->model().appeared();
             SlotRowView* row = nullptr;
             // The assignment is intended: it keeps the row and ends the wait once it is not null.
             ASSERT_TRUE(waitUntil([&] { return (row = sheet->row(QStringLiteral("b"))); }));
             QTest::mouseClick(row->timeButton(), Qt::LeftButton);
             ASSERT_TRUE(waitUntil([&] { return row->picker()->isVisible(); }));
             // Puts the focus in the picker with the mouse, so the Return below goes to the time
             // editor and not to a button of the dialog.
             QTest::mouseClick(row->picker(), Qt::LeftButton);
             ASSERT_TRUE(row->picker()->hasFocus())
                 << describe(QApplication::focusWidget()).toStdString();
             // Sets the time directly; the save is left to Return.
             row->picker()->setTime(QTime(9, 45));
             press(Qt::Key_Return);
             ASSERT_TRUE(waitUntil(
                 [&] { return !f.world.requestsTo("/api/tools/update-day-slot").empty(); }));
             // Reads the body that was sent, which shows that the edited time was saved and not
             // just displayed.
             EXPECT_EQ(DayScreenWorld::bodyOf(f.world.requestsTo("/api/tools/update-day-slot")[0])
                           .value("usualTime"),
                       QStringLiteral("09:45"));
         }},
    };
    return cases;
}

class FocusWalkTest : public KeyboardWalkFixture {};

TEST_P(FocusWalkTest, TheFocusGoesWhereTheUserCanSeeAndTypeIt) {
    // The parameter is an index into the table, so a new row becomes a test without further code.
    const FocusCase& walk = focusCases().at(GetParam());
    SCOPED_TRACE(walk.name);
    walk.walk(rings);
}

// Range leaves out its upper end, so the indexes run from 0 to one below the table's size.
INSTANTIATE_TEST_SUITE_P(EveryCase, FocusWalkTest, ::testing::Range(0, int(focusCases().size())),
                         [](const ::testing::TestParamInfo<int>& info) {
                             QString name = QString::fromLatin1(focusCases().at(info.param).name);
                             // "RetryPill: once it goes, ..." gives RetryPill. Without a colon the
                             // whole text would be used, and its spaces are not allowed in a test
                             // name.
                             return name.left(name.indexOf(QLatin1Char(':'))).toStdString();
                         });

} // namespace
