/*
 * Drives the chat shell through the app state's flags and through real mouse and key events, then
 * reads back widget geometry, open dialogs and the flags themselves. A flag set on the state makes
 * the shell move a pane or open a sheet; a click, drag, Escape or dialog rejection has to come
 * back as a cleared or set flag. Movement takes time, so tests that compare final positions call
 * settle() first or step the animation by hand. Window width picks between an overlay layout, with
 * the day as a sliding card, and a split one with the chat beside it.
 */
#include "app/views/ChatShell.h"

#include "app/ShellWorld.h"
#include "app/views/AccountSheet.h"
#include "app/views/ShellSheets.h"
#include "chat/views/ChatSheetView.h"
#include "day/views/AmountEditSheet.h"
#include "day/views/CheckupFormSheet.h"
#include "day/views/DayBodyView.h"
#include "shell/ShellScreens.h"
#include "support/Await.h"
#include "support/Snapshot.h"
#include "ui/ModalPrimaryButtonStyle.h"

#include <QDialog>
#include <QTest>
#include <QVariantAnimation>

#include <gtest/gtest.h>

namespace {

// A shell on display, with the model and app state inherited from ShellWorld. Since those live in
// the base, they are built before the shell and outlast it.
struct ShownShell : ShellWorld {
    ShellScreens screens;
    std::unique_ptr<ChatShell> shell;

    // Registers bare widgets as sheets, so a test can tell which factory ran by the object name
    // and needs no real sheet. ShellSheet::estimate is left out on purpose: one test below relies
    // on its absence.
    explicit ShownShell(QSize size) {
        // The sheets the app has; the food estimate flow is not one of them.
        for (const ShellSheet sheet :
             {ShellSheet::account, ShellSheet::targets, ShellSheet::checkup}) {
            screens.set(sheet, [sheet](const ShellContext&, QWidget* parent) {
                auto* widget = new QWidget(parent);
                widget->setObjectName(shellSheetName(sheet));
                return widget;
            });
        }
        shell = std::make_unique<ChatShell>(model, screens);
        // The attribute lets show() lay out and deliver events without putting a window on the
        // screen, so it must be set before show().
        shell->setAttribute(Qt::WA_DontShowOnScreen);
        shell->resize(size);
        shell->show();
        // Lets pending layout and resize events run, so the tests read final geometry from their
        // first line.
        QApplication::processEvents();
    }
    // Takes the shell down first, while the screens it was given and the base's model and app
    // still exist.
    ~ShownShell() { shell.reset(); }

    // Looked up by object name on each call; null if the shell has no such child.
    QWidget* veil() const { return shell->findChild<QWidget*>(QStringLiteral("DrawerVeil")); }
};

// In the overlay layout the drawer does not move: it stays at x 0, 320 wide, and the day pane
// slides off it. At a width of 420 an open drawer leaves 100 pixels of the card in view.
TEST(ChatShellTest, OverlayCardUncoversTheDrawerAndATapOnTheVeilClosesIt) {
    ShownShell world(QSize(420, 800));
    EXPECT_FALSE(world.shell->inSplitLayout());
    EXPECT_FALSE(world.model.splitActive());
    EXPECT_EQ(world.shell->dayPane()->geometry(), QRect(0, 0, 420, 800));
    EXPECT_EQ(world.shell->drawer()->geometry(), QRect(0, 0, 320, 800));
    // The closed chat panel lies wholly below the window and takes no touches.
    EXPECT_GE(world.shell->chatPanel()->y(), 800);
    EXPECT_TRUE(world.shell->chatPanel()->testAttribute(Qt::WA_TransparentForMouseEvents));
    // A closed drawer's veil must let the mouse through, or it would swallow clicks meant for the
    // day; once open, it has to catch them.
    EXPECT_TRUE(world.veil()->testAttribute(Qt::WA_TransparentForMouseEvents));

    world.app.setDrawerOpen(true);
    world.shell->settle();
    EXPECT_EQ(world.shell->dayPane()->x(), 320);
    EXPECT_FALSE(world.veil()->testAttribute(Qt::WA_TransparentForMouseEvents));
    // The point is in the veil's own coordinates. The flag is checked before settle() and the
    // card's position after it, since the state changes at once while the card still has to
    // travel.
    QTest::mouseClick(world.veil(), Qt::LeftButton, {}, QPoint(40, 300));
    EXPECT_FALSE(world.app.drawerOpen());
    world.shell->settle();
    EXPECT_EQ(world.shell->dayPane()->x(), 0);

    world.app.setChatSheetOpen(true);
    world.shell->settle();
    EXPECT_EQ(world.shell->chatPanel()->geometry(), QRect(0, 0, 420, 800));
}

// The drawer's spring overshoots past where the card is clamped: from the
// frame the card reaches its place, the motion pushes no more frames.
TEST(ChatShellTest, TheDrawersMotionStopsWhenTheCardReachesItsPlace) {
    ShownShell world(QSize(420, 800));
    for (const bool open : {true, false}) {
        SCOPED_TRACE(open ? "opening" : "closing");
        world.app.setDrawerOpen(open);
        QVariantAnimation* motion = nullptr;
        // The motion is a direct child of the shell, and being in the Running state is what
        // singles it out. This has to come right after the flag changes, with no settle() between,
        // or nothing would be running.
        for (auto* animation :
             world.shell->findChildren<QVariantAnimation*>(Qt::FindDirectChildrenOnly)) {
            if (animation->state() == QAbstractAnimation::Running)
                motion = animation;
        }
        ASSERT_NE(motion, nullptr);
        const int place = open ? 320 : 0;
        int ms = 0;
        // Steps the animation one millisecond at a time with no event loop, so the result does not
        // depend on the speed of the machine. The loop leaves at the first frame that puts the
        // card in place, and the checks below look at exactly that frame.
        while (motion->state() == QAbstractAnimation::Running && ms < motion->duration()) {
            motion->setCurrentTime(++ms);
            if (world.shell->dayPane()->x() == place)
                break;
        }
        EXPECT_EQ(world.shell->dayPane()->x(), place);
        EXPECT_EQ(motion->state(), QAbstractAnimation::Stopped) << "still running at " << ms;
        // Arriving in the first half of the duration shows that the motion was cut short at the
        // card's place and did not simply run to its end.
        EXPECT_LT(ms, motion->duration() / 2);
    }

    // Under the week cover, which the drawer opens, it shuts without a motion.
    world.app.setDrawerOpen(true);
    world.shell->settle();
    world.app.setWeekViewOpen(true);
    // No settle() follows, because the drawer must already be shut when the setter returns.
    world.app.setDrawerOpen(false);
    for (auto* animation :
         world.shell->findChildren<QVariantAnimation*>(Qt::FindDirectChildrenOnly))
        EXPECT_NE(animation->state(), QAbstractAnimation::Running);
    EXPECT_EQ(world.shell->dayPane()->x(), 0);
}

TEST(ChatShellTest, AnEdgeDragOpensTheDrawerAndOneFromElsewhereDoesNot) {
    ShownShell world(QSize(420, 800));
    QWidget* day = world.shell->dayBody();
    ChatShell* shell = world.shell.get();
    // Points in the shell's frame; the day moves under the finger as the card follows.
    const auto local = [day, shell](QPoint at) {
        return day->mapFromGlobal(shell->mapToGlobal(at));
    };
    const auto drag = [day, shell, local](QPoint from, QPoint to) {
        QTest::mousePress(day, Qt::LeftButton, {}, local(from));
        for (int step = 1; step <= 5; ++step) {
            // Five even steps: from x 10 to 110 the moves land on 30, 50, 70, 90 and 110.
            const QPoint at = from + (to - from) * step / 5;
            // Built by hand to state a held left button (in the buttons argument) with no button
            // changing, plus the global position that goes with the local one.
            QMouseEvent move(QEvent::MouseMove, local(at), shell->mapToGlobal(at), Qt::NoButton,
                             Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(day, &move);
        }
        QTest::mouseRelease(day, Qt::LeftButton, {}, local(to));
    };
    // Three drags mark out the rule. Starting at 30 is too far from the edge, even with 300 of
    // travel; starting at 10 with 100 of travel falls back; starting at 10 with 150 of travel
    // opens, although the finger also drifts 20 upwards.
    drag(QPoint(30, 300), QPoint(330, 300));
    EXPECT_FALSE(world.app.drawerOpen());
    drag(QPoint(10, 300), QPoint(110, 300));
    EXPECT_FALSE(world.app.drawerOpen());
    EXPECT_EQ(world.shell->drawerDragOffset(), 0);
    drag(QPoint(10, 300), QPoint(160, 280));
    EXPECT_TRUE(world.app.drawerOpen());
    // The drag offset has to return to 0 after an opening drag as well, or it would add to the
    // open drawer's position.
    EXPECT_EQ(world.shell->drawerDragOffset(), 0);
}

TEST(ChatShellTest, WideWindowsSplitAndSplitActiveFollowsResizes) {
    ShownShell world(QSize(1100, 760));
    EXPECT_TRUE(world.shell->inSplitLayout());
    EXPECT_TRUE(world.model.splitActive());
    // The chat takes 42% of the width, at the trailing edge: 1100 * 0.42 = 462.
    EXPECT_EQ(world.shell->chatPanel()->geometry(), QRect(1100 - 462, 0, 462, 760));
    // A closed drawer lies off the leading edge of the day pane.
    EXPECT_LE(world.shell->drawer()->geometry().right(), 0);

    world.shell->resize(600, 800);
    QApplication::processEvents();
    EXPECT_FALSE(world.shell->inSplitLayout());
    EXPECT_FALSE(world.model.splitActive());
    // Here the share is 430.5, expected as 431, so the width is rounded and not cut off. The
    // model's splitActive has to follow in both directions, not just on the first layout.
    world.shell->resize(1025, 700);
    QApplication::processEvents();
    EXPECT_TRUE(world.model.splitActive());
    EXPECT_EQ(world.shell->chatPanel()->width(), 431);
}

TEST(ChatShellTest, SheetsFollowTheirFlagsBothWays) {
    ShownShell world(QSize(420, 800));
    world.app.setTargetsSheetOpen(true);
    // The dialog exists as soon as the setter returns; no event loop is needed.
    QDialog* targets = world.shell->sheets()->dialog(ShellSheet::targets);
    ASSERT_NE(targets, nullptr);
    EXPECT_NE(targets->findChild<QWidget*>(QStringLiteral("EditTargetsSheet")), nullptr);
    // Rejecting stands for the user dismissing the sheet. The state must hear of it, or the flag
    // would stay set and the sheet could not be opened by setting it again.
    targets->reject();
    EXPECT_FALSE(world.app.targetsSheetOpen());
    EXPECT_EQ(world.shell->sheets()->dialog(ShellSheet::targets), nullptr);

    // Dismissing the checkup form clears its slot and date.
    world.app.setCheckupSlotKey(QStringLiteral("morning"));
    world.app.setCheckupFormDate(QStringLiteral("2024-03-01"));
    world.app.setCheckupSheetOpen(true);
    QDialog* checkup = world.shell->sheets()->dialog(ShellSheet::checkup);
    ASSERT_NE(checkup, nullptr);
    checkup->reject();
    EXPECT_FALSE(world.app.checkupSheetOpen());
    // The two are cleared to different empties: no value for the slot, an empty string for the
    // date.
    EXPECT_EQ(world.app.checkupSlotKey(), std::nullopt);
    EXPECT_EQ(world.app.checkupFormDate(), QString());

    // Clearing a flag closes its sheet; the week view covers the shell.
    world.app.setAccountSheetOpen(true);
    ASSERT_NE(world.shell->sheets()->dialog(ShellSheet::account), nullptr);
    world.app.setAccountSheetOpen(false);
    EXPECT_EQ(world.shell->sheets()->dialog(ShellSheet::account), nullptr);
    world.app.setWeekViewOpen(true);
    ASSERT_NE(world.shell->weekCover(), nullptr);
    EXPECT_EQ(world.shell->weekCover()->objectName(), "WeekView");
    EXPECT_EQ(world.shell->weekCover()->geometry(), world.shell->rect());
}

TEST(ChatShellTest, ASheetTheAppDoesNotHaveIsNeverAnEmptyPanel) {
    ShownShell world(QSize(420, 800));
    // No factory was registered for this sheet. The shell must also take the flag back, so the
    // state does not claim that a sheet is open when none is.
    world.app.setEstimateSheetOpen(true);
    EXPECT_EQ(world.shell->sheets()->dialog(ShellSheet::estimate), nullptr);
    EXPECT_FALSE(world.app.estimateSheetOpen());
}

TEST(ChatShellTest, EscapeClosesTheWeekViewThenTheDrawer) {
    ShownShell world(QSize(420, 800));
    // Both layers are open at once. One Escape takes away just the topmost, so the week view goes
    // first and the drawer survives until the second press.
    world.app.setDrawerOpen(true);
    world.app.setWeekViewOpen(true);
    QTest::keyClick(world.shell.get(), Qt::Key_Escape);
    EXPECT_FALSE(world.app.weekViewOpen());
    EXPECT_TRUE(world.app.drawerOpen());
    QTest::keyClick(world.shell.get(), Qt::Key_Escape);
    EXPECT_FALSE(world.app.drawerOpen());
}

TEST(ChatShellTest, ScreensComeFromTheFactoriesTheRootFilled) {
    ShellWorld world;
    ShellScreens screens;
    QString builtFor;
    // Factories are keyed by the view's type, yet may return any QWidget. This one runs inside the
    // shell's constructor, so builtFor is already filled when the checks below read it.
    screens.set<ChatSheetView>([&](const ShellContext& context, QWidget* parent) {
        builtFor = context.date;
        auto* widget = new QWidget(parent);
        widget->setObjectName(QStringLiteral("RealChat"));
        return widget;
    });
    ChatShell shell(world.model, screens);
    EXPECT_EQ(shell.chatPanel()->objectName(), "RealChat");
    EXPECT_EQ(builtFor, "2024-03-09");
    // No factory was set for the drawer, and the shell still supplies a widget under the view's
    // name.
    EXPECT_EQ(shell.drawer()->objectName(), "ChatDrawerView");
}

TEST(ChatShellTest, Snapshots) {
    ShellWorld world;
    ShellScreens screens;
    struct Shot {
        const char* name;
        QSize size;
        bool drawerOpen;
        bool chatOpen;
    };
    const Shot shots[] = {
        {"ChatShell-overlay", {420, 760}, false, false},
        {"ChatShell-overlay-drawer", {420, 760}, true, false},
        {"ChatShell-overlay-chat", {420, 760}, false, true},
        {"ChatShell-split-drawer", {1100, 700}, true, false},
    };
    for (const Shot& shot : shots) {
        for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
            // The flags are set before the shell is built, so it starts in the state to be drawn.
            // Each scheme gets a fresh shell: four shots in two schemes make eight renders.
            world.app.setDrawerOpen(shot.drawerOpen);
            world.app.setChatSheetOpen(shot.chatOpen);
            ChatShell shell(world.model, screens);
            const QImage image = Snapshot::render(
                &shell, shot.size, scheme, QString::fromLatin1(shot.name),
                [](QWidget* widget) { static_cast<ChatShell*>(widget)->settle(); });
            expectDrawn(image, QString::fromLatin1(shot.name));
            // The layout the shot is named after: an open drawer moves the day
            // aside (or, split, slides in over it), and an open chat card
            // covers the day.
            EXPECT_EQ(shell.inSplitLayout(), shot.size.width() > 900) << shot.name;
            // The layouts need different tests: in overlay the drawer sits at x 0 even when
            // closed, so only the day pane's shift tells; in split the drawer itself moves.
            const bool drawerOut =
                shell.inSplitLayout() ? shell.drawer()->x() >= 0 : shell.dayPane()->x() > 0;
            EXPECT_EQ(drawerOut, shot.drawerOpen) << shot.name;
            // In split the chat is always beside the day, so its flag says nothing about its
            // position.
            if (!shell.inSplitLayout()) {
                EXPECT_EQ(shell.chatPanel()->y() < shot.size.height(), shot.chatOpen) << shot.name;
            }
        }
    }
}

} // namespace

TEST(ChatShellTest, TheShellGoesSafelyWhileTheDaysAmountSheetTellsAGoneEntry) {
    // The day as the app builds it: its view waits on a scheduler of its own,
    // and its amount sheet lies in the shell's sheet layer, which goes after
    // the day view.
    ShellWorld world;
    // The request succeeds but updates 0 entries, which is how the sheet learns that the entry is
    // gone; an error status would test another path.
    world.backend.on("POST", "/api/tools/update-meal-entries",
                     FakeBackend::Response::json(200, R"({"ok":true,"updatedCount":0})"));
    auto shell = std::make_unique<ChatShell>(world.model, world.services.screens());
    shell->setAttribute(Qt::WA_DontShowOnScreen);
    shell->resize(420, 800);
    shell->show();
    auto* day = shell->findChild<DayBodyView*>();
    ASSERT_NE(day, nullptr);
    // Calls the model directly, so no row for the entry has to be on screen.
    day->model().entryTapped(
        {QStringLiteral("e3"), QStringLiteral("Chicken rice bowl"), 200, std::nullopt});
    ASSERT_NE(day->amountSheet(), nullptr);
    auto* sheet = day->amountSheet()->findChild<AmountEditSheet*>();
    ASSERT_NE(sheet, nullptr);
    sheet->model()->setAmountText(QStringLiteral("180"));
    sheet->saveButton()->click();
    // The answer arrives through the event loop, so the text is awaited for up to five seconds.
    QTRY_VERIFY_WITH_TIMEOUT(!sheet->errorText().isEmpty(), 5000);
    EXPECT_EQ(sheet->errorText(), QStringLiteral("That entry is no longer on this day."));
    // Signed out or quit while the notice shows.
    shell.reset();
}
