/*
 * Checks the reminders section from the plain mapping of a permission to rows, through clicks and
 * keys on live widgets, to rendered images. Most tests build a SectionWorld, put a status into the
 * notification centre and let the authorization store read it before the section is made on the
 * model. Clicks then travel from the widgets through the model to the settings store or the
 * centre, and the tests read back the stores, the pending requests and the visible rows.
 * Permission work runs in coroutines, so its results are waited for, whereas changes made in the
 * rows are read straight after the click.
 */
#include "reminders/views/RemindersSection.h"

#include "ReminderWorld.h"
#include "reminders/RemindersSectionModel.h"
#include "reminders/views/NotificationSettingsDialog.h"
#include "support/LayoutCheck.h"
#include "support/Snapshot.h"
#include "ui/FocusRingOverlay.h"
#include "ui/KeyboardPolicy.h"
#include "ui/SheetOverlay.h"
#include "ui/ToggleSwitch.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimeEdit>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <cstdlib>

using namespace reminders_test;
using Content = RemindersSectionModel::Content;

namespace {

// The model gets a reconcile callback of its own, which counts in sectionReconciles and then runs
// the same scheduler, while a change in the settings store counts in reconciles. A test can so
// tell which of the two started a rebuild.
struct SectionWorld : ReminderWorld {
    SectionWorld() {
        // The connection has no context object and lasts as long as the model. The captured this
        // outlives it, because the model is the last member and is destroyed before the counters.
        // The bool is dropped, so a refusal counts as much as a grant.
        QObject::connect(&model, &RemindersSectionModel::permissionRequestFinished,
                         [this](bool) { ++finished; });
    }
    // The authorization store keeps the status it last read, so changing the centre is not enough:
    // without the refresh the section would go on showing the earlier permission. The centre's
    // choice stays unset here, unlike when the settings dialog changes the status.
    void setStatus(NotificationAuthorizationStatus status) {
        center.status = status;
        await(authorization.refresh());
    }

    int sectionReconciles = 0;
    int finished = 0;
    RemindersSectionModel model{settings, authorization, [this] {
                                    ++sectionReconciles;
                                    return scheduler.reconcile();
                                }};
};

} // namespace

TEST(RemindersSectionTest, WhatTheSectionShowsFollowsThePermission) {
    // Breakfast is stored as off and dinnerPlan is left out, so one input covers a switched-off
    // row as well as a row with nothing stored.
    const RemindersSettingsStore::Configs stored{{ReminderID::morningWeight, {true, 7, 30}},
                                                 {ReminderID::breakfast, {false, 9, 0}},
                                                 {ReminderID::lunch, {true, 13, 0}}};
    struct Case {
        NotificationAuthorizationStatus status;
        Content content;
    };
    // A provisional permission counts as granted. An ephemeral one and the raw number 9 have to
    // land on the off row, so a status the section does not know must not bring up the reminder
    // rows.
    for (const Case& c : {Case{NotificationAuthorizationStatus::notDetermined, Content::allowRow},
                          Case{NotificationAuthorizationStatus::denied, Content::offRow},
                          Case{NotificationAuthorizationStatus::authorized, Content::reminderRows},
                          Case{NotificationAuthorizationStatus::provisional, Content::reminderRows},
                          Case{NotificationAuthorizationStatus::ephemeral, Content::offRow},
                          Case{static_cast<NotificationAuthorizationStatus>(9), Content::offRow}}) {
        const RemindersSectionModel::Display display =
            RemindersSectionModel::derive(c.status, stored);
        EXPECT_EQ(display.content, c.content) << int(c.status);
        // Rows come with reminderRows and with no other content: a denied status gives an empty
        // list even though three reminders are stored.
        EXPECT_EQ(display.rows.isEmpty(), c.content != Content::reminderRows) << int(c.status);
        // Without a notification service there is nothing to ask or allow.
        EXPECT_EQ(RemindersSectionModel::derive(c.status, stored, false).content,
                  Content::noServiceRow);
    }

    const QList<RemindersSectionModel::Row> rows =
        RemindersSectionModel::derive(NotificationAuthorizationStatus::authorized, stored).rows;
    ASSERT_EQ(rows.size(), 4);
    // The order counts in this comparison. Breakfast keeps its stored 9:00 while off, but has
    // false and 0.4 in the last two places, where the rows that are on have true and 1.0.
    const QList<RemindersSectionModel::Row> expected{
        {ReminderID::morningWeight, "Morning weigh-in", true, QTime(7, 30), true, 1.0},
        {ReminderID::breakfast, "Breakfast", false, QTime(9, 0), false, 0.4},
        {ReminderID::lunch, "Lunch", true, QTime(13, 0), true, 1.0},
        // Not in the settings: drawn on at its default time.
        {ReminderID::dinnerPlan, "Plan dinner", true, QTime(17, 0), true, 1.0},
    };
    EXPECT_EQ(rows, expected);
}

TEST(RemindersSectionTest, RowsHandTheirChangesToTheStore) {
    SectionWorld world;
    RemindersSection section(world.model);
    // A widget reports isVisible as false until its window is shown, so the visibility checks need
    // this call.
    section.show();

    ToggleSwitch* breakfast = section.toggle(ReminderID::breakfast);
    ASSERT_TRUE(breakfast->isVisible());
    EXPECT_TRUE(breakfast->isChecked());
    QTest::mouseClick(breakfast, Qt::LeftButton);
    // Read with no wait in between: the change has to be in the store by the time the click
    // returns. The time stays 9:00 although the reminder is now off.
    EXPECT_EQ(world.settings.config(ReminderID::breakfast),
              (RemindersSettingsStore::Config{false, 9, 0}));
    // Switching off disables the time box but not the switch itself, or the reminder could not be
    // turned on again.
    EXPECT_FALSE(section.picker(ReminderID::breakfast)->isEnabled());
    EXPECT_TRUE(breakfast->isEnabled());
    QTest::mouseClick(breakfast, Qt::LeftButton);
    EXPECT_TRUE(section.picker(ReminderID::breakfast)->isEnabled());
    EXPECT_EQ(section.picker(ReminderID::breakfast)->time(), QTime(9, 0));

    section.picker(ReminderID::dinnerPlan)->setTime(QTime(18, 45));
    EXPECT_EQ(world.settings.config(ReminderID::dinnerPlan),
              (RemindersSettingsStore::Config{true, 18, 45}));
    EXPECT_TRUE(section.toggle(ReminderID::dinnerPlan)->isChecked());
    // Off, on and the new time make three rebuilds, started by the settings store. The model's own
    // callback must stay at 0, or a single change would rebuild twice.
    EXPECT_EQ(world.reconciles, 3);
    EXPECT_EQ(world.sectionReconciles, 0);
}

// In a sheet, as the account sheet shows it: a time box clicked and changed
// with the keys keeps the focus, the rows stay where they are, and Tab goes
// on to the next row, never back to the top of the sheet.
TEST(RemindersSectionTest, ATimeBoxKeepsTheFocusAndTheRowsStayPut) {
    FocusRingOverlay rings;
    KeyboardPolicy keyboard(&rings);
    qApp->installEventFilter(&rings);
    // Qt runs the filter installed last first, so keyboard sees an application event before rings
    // does.
    qApp->installEventFilter(&keyboard);
    SectionWorld world;
    QWidget window;
    window.resize(800, 600);
    SheetOverlay* overlay = SheetOverlay::install(&window);
    window.show();
    QApplication::setActiveWindow(&window);
    // A widget has the keyboard focus only while its window is active. Without this wait the
    // hasFocus checks could fail whatever the section does.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    auto* view = new QWidget;
    auto* column = new QVBoxLayout(view);
    // These buttons stand above the section, so a focus that falls back to the top of the sheet
    // lands on one of them and not on a reminder row by chance.
    for (int i = 0; i < 6; ++i)
        column->addWidget(new QPushButton(QStringLiteral("Row %1").arg(i)));
    auto* section = new RemindersSection(world.model);
    column->addWidget(section);
    // The layout has made view the section's parent, so the section lives as long as view does.
    // The panel is held in a QPointer, which turns null if the panel is deleted.
    QPointer<SheetPanel> panel = overlay->push(view, QStringLiteral("AccountPanel"), {420, 560});
    QTest::qWait(50);

    QTimeEdit* lunch = section->picker(ReminderID::lunch);
    ASSERT_TRUE(lunch->isVisible());
    // The place is given in the window's coordinates, so scrolling the sheet shows up as a move,
    // which the widget's own position inside its parent would hide.
    const auto placeOf = [&window](const QWidget* widget) {
        return widget->mapTo(&window, QPoint(0, 0));
    };
    auto* area = panel->findChild<QScrollArea*>();
    ASSERT_NE(area, nullptr);
    // Scrolling comes before the place is taken, so the later comparison shows what the click and
    // the key did and not this scroll.
    area->ensureWidgetVisible(lunch);
    QTest::qWait(20);
    const QPoint before = placeOf(lunch);
    QTest::mouseClick(lunch, Qt::LeftButton, {}, QPoint(8, lunch->height() / 2));
    QTest::qWait(20);
    ASSERT_TRUE(lunch->hasFocus())
        << qPrintable(QApplication::focusWidget() ? QApplication::focusWidget()->objectName()
                                                  : QStringLiteral("(none)"));
    const QTime was = lunch->time();
    // The key goes to whatever has the focus, as a real key press does. If the click's focus had
    // been lost, the time would stay as it was and the next check would fail.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
    QTest::qWait(50);
    EXPECT_NE(lunch->time(), was);
    EXPECT_TRUE(lunch->hasFocus());
    // The new time goes to the settings while the box is in use. Rows that were built anew in
    // answer to it would lose the focus or shift, so the place must match to the pixel.
    EXPECT_EQ(placeOf(lunch), before);

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTest::qWait(20);
    EXPECT_EQ(QApplication::focusWidget(), section->toggle(ReminderID::dinnerPlan));
    // A scroll area brings a newly focused child into view, so up to 40 pixels of vertical
    // movement are accepted after Tab.
    EXPECT_LE(std::abs(placeOf(lunch).y() - before.y()), 40) << "the rows jumped";
    // Both filters are local to this test while the application lives on, so they are taken off
    // before they go out of scope.
    qApp->removeEventFilter(&keyboard);
    qApp->removeEventFilter(&rings);
}

TEST(RemindersSectionTest, AllowingRunsOneReconcileAndRefusingNone) {
    // Each answer needs a new world, because the centre takes an answer only while the status is
    // notDetermined, and the first pass settles it.
    for (const bool allow : {true, false}) {
        SectionWorld world;
        world.setStatus(NotificationAuthorizationStatus::notDetermined);
        world.center.answer = allow;
        RemindersSection section(world.model);
        section.show();
        ASSERT_TRUE(section.allowRow()->isVisible());
        // The toggle can be fetched while its row is hidden, so the same accessor serves before
        // and after the permission.
        EXPECT_EQ(section.toggle(ReminderID::lunch)->isVisible(), false);

        QTest::mouseClick(section.allowRow(), Qt::LeftButton);
        // The counter rises on a refusal too, so one wait serves both passes.
        ASSERT_TRUE(waitUntil([&] { return world.finished == 1; }));
        EXPECT_EQ(world.sectionReconciles, allow ? 1 : 0);
        // At 8:00 the day's 7:30 weigh-in is already past, which fits 27 = 4 reminders x 7 days -
        // 1. A refusal must leave nothing pending.
        EXPECT_EQ(world.pendingIds().size(), allow ? 27 : 0);
        EXPECT_EQ(section.toggle(ReminderID::lunch)->isVisible(), allow);
        EXPECT_EQ(section.offRow()->isVisible(), !allow);
    }
}

TEST(RemindersSectionTest, TheAppsOwnNotificationSettingsTurnNotificationsOnAndOff) {
    SectionWorld world;
    world.setStatus(NotificationAuthorizationStatus::denied);
    RemindersSection section(world.model);
    section.show();
    QTest::mouseClick(section.offRow(), Qt::LeftButton);
    ASSERT_NE(section.settingsDialog(), nullptr);
    ToggleSwitch* allow = section.settingsDialog()->allowSwitch();
    EXPECT_FALSE(allow->isChecked());
    QTest::mouseClick(allow, Qt::LeftButton);
    // The choice starts out empty, so true here shows that the click reached the centre and did
    // not just move the switch.
    EXPECT_EQ(world.center.choice, true);
    // Read again when the dialog closes, not at the next start: the
    // reminders show and are scheduled at once.
    EXPECT_EQ(world.authorization.authorizationStatus(), NotificationAuthorizationStatus::denied);
    QTest::mouseClick(section.settingsDialog()->doneButton(), Qt::LeftButton);
    // Closing starts work that ends later, so the rows and the reconcile are waited for one by
    // one, whichever comes first.
    ASSERT_TRUE(waitUntil([&] { return section.toggle(ReminderID::lunch)->isVisible(); }));
    ASSERT_TRUE(waitUntil([&] { return world.sectionReconciles == 1; }));

    // Allowed: the settings stay one click away, to turn them off again.
    ASSERT_TRUE(section.settingsRow()->isVisible());
    QTest::mouseClick(section.settingsRow(), Qt::LeftButton);
    ASSERT_NE(section.settingsDialog(), nullptr);
    EXPECT_TRUE(section.settingsDialog()->allowSwitch()->isChecked());
    QTest::mouseClick(section.settingsDialog()->allowSwitch(), Qt::LeftButton);
    // Closed through the sheet this time and not with the button: this way out must also have the
    // status read again.
    section.settingsSheet()->close();
    ASSERT_TRUE(waitUntil([&] { return section.offRow()->isVisible(); }));
    // This is still the one reconcile from allowing. Turning notifications off shows the off row
    // without another.
    EXPECT_EQ(world.sectionReconciles, 1);
}

TEST(RemindersSectionTest, ADesktopWithoutANotificationServiceSaysSo) {
    SectionWorld world;
    world.center.available = false;
    // The status alone would give the off row, so this also checks that a missing service takes
    // precedence. The service is marked as gone first because the refresh in here is what the
    // section learns it from.
    world.setStatus(NotificationAuthorizationStatus::denied);
    RemindersSection section(world.model);
    section.show();
    EXPECT_TRUE(section.noServiceRow()->isVisible());
    EXPECT_FALSE(section.offRow()->isVisible());
    // The cast is unchecked and holds only as long as the row really is a QLabel.
    EXPECT_TRUE(static_cast<QLabel*>(section.noServiceRow())
                    ->text()
                    .contains(QStringLiteral("no notification service")));
    // The service comes up: the usual rows take over at the next refresh.
    world.center.available = true;
    world.setStatus(NotificationAuthorizationStatus::notDetermined);
    EXPECT_TRUE(section.allowRow()->isVisible());
}

TEST(RemindersSectionTest, Snapshots) {
    struct Shot {
        const char* name;
        NotificationAuthorizationStatus status;
        const char* shows; // what the section offers in that state
    };
    for (const Shot& shot :
         {Shot{"RemindersSection-allow", NotificationAuthorizationStatus::notDetermined,
               "Allow notifications"},
          Shot{"RemindersSection-off", NotificationAuthorizationStatus::denied,
               "Notifications are off"},
          Shot{"RemindersSection-rows", NotificationAuthorizationStatus::authorized,
               "Breakfast time"}}) {
        SectionWorld world;
        world.setStatus(shot.status);
        // Stored in all three states, though it matters for the rows: their image then has a
        // switched-off breakfast beside reminders that are on.
        await(world.settings.setEnabled(ReminderID::breakfast, false));
        for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
            RemindersSection section(world.model);
            const QImage image =
                Snapshot::render(&section, {420, section.sizeHint().height()}, scheme, shot.name);
            expectShows(image, &section,
                        {QStringLiteral("REMINDERS"), QString::fromUtf8(shot.shows)},
                        QString::fromLatin1(shot.name));
        }
    }
}

// In a window that shows sheets inside it, the settings are a panel there,
// never a window of their own, and their whole sentence shows at the
// smallest window as at a wide one.
TEST(RemindersSectionTest, TheSettingsAreAPanelInTheWindowThatShowsTheirWholeText) {
    for (const QSize size : {QSize(800, 600), QSize(1400, 900)}) {
        // The world is declared before the window, so the window and the section it owns are
        // destroyed first and the section does not outlive its model.
        SectionWorld world;
        world.setStatus(NotificationAuthorizationStatus::denied);
        QWidget window;
        window.resize(size);
        auto* section = new RemindersSection(world.model, &window);
        // The window has no layout, so the section is given its place and size by hand before it
        // is clicked.
        section->setGeometry(0, 0, 420, section->sizeHint().height());
        SheetOverlay::install(&window);
        window.show();
        QTest::mouseClick(section->offRow(), Qt::LeftButton);
        ASSERT_NE(section->settingsSheet(), nullptr);
        QDialog* sheet = section->settingsSheet();
        EXPECT_FALSE(sheet->isWindow());
        // A qobject_cast gives null for any other type, so equality means that the dialog is a
        // SheetPanel. The static_cast further down relies on this.
        EXPECT_EQ(qobject_cast<SheetPanel*>(sheet), sheet);
        // The heights measured next mean something only once the layout has come to rest.
        ASSERT_TRUE(LayoutCheck::waitUntilSettled(sheet));
        for (auto* label : sheet->findChildren<QLabel*>()) {
            if (!label->wordWrap())
                continue;
            // A wrapped text needs more height the narrower it gets. A label that needs 60 pixels
            // at its width but got 40 would have its last line cut off.
            EXPECT_GE(label->height(), label->heightForWidth(label->width()))
                << label->text().toStdString();
        }
        const QStringList faults = LayoutCheck::faultsInEitherScheme(sheet);
        EXPECT_TRUE(faults.isEmpty()) << qPrintable(faults.join(u'\n'));
        for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark})
            expectDrawn(Snapshot::render(&window, size, scheme,
                                         QStringLiteral("NotificationSettingsSheet-%1x%2")
                                             .arg(size.width())
                                             .arg(size.height())),
                        QStringLiteral("NotificationSettingsSheet"));
        // Nothing to scroll: the panel is as tall as what it holds.
        auto* scroll = static_cast<SheetPanel*>(sheet)->scrollArea();
        EXPECT_EQ(scroll->verticalScrollBar()->maximum(), 0);
        // The same bound holds for windows 600 and 900 high, so a panel that stretched with the
        // window would fail here.
        EXPECT_LT(sheet->height(), 300);
        QTest::mouseClick(section->settingsDialog()->doneButton(), Qt::LeftButton);
        EXPECT_TRUE(waitUntil([&] { return section->settingsSheet() == nullptr; }));
    }
}

TEST(RemindersSectionTest, SettingsDialogSnapshot) {
    SectionWorld world;
    world.setStatus(NotificationAuthorizationStatus::denied);
    for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        // The dialog stands alone here, made straight on the model with no section or sheet around
        // it. The one check is that its image is not null.
        NotificationSettingsDialog dialog(world.model);
        EXPECT_FALSE(Snapshot::render(&dialog, {380, dialog.sizeHint().height()}, scheme,
                                      "NotificationSettingsDialog")
                         .isNull());
    }
}
