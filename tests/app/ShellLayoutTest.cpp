/*
 * Pins the numbers behind the shell's layout: column width, the choice of a split layout, drawer
 * geometry and styling, and how a drag moves and settles the drawer. The functions are called with
 * plain values and no widget is created. The drawer tests share one scale, an open width of 320,
 * from which progress and the settling threshold follow.
 */
#include "app/ShellLayout.h"

#include <gtest/gtest.h>

namespace {

using namespace ShellLayout;

TEST(ShellLayoutTest, ChatColumnRoundsHalvesAwayFromZero) {
    EXPECT_EQ(chatColumnWidth(1001), 420); // 420.42
    // The case that tells the rounding modes apart: half-to-even would give 430 here, while 1075
    // gives 452 either way.
    EXPECT_EQ(chatColumnWidth(1025), 431); // exactly 430.5
    EXPECT_EQ(chatColumnWidth(1250), 525);
    EXPECT_EQ(chatColumnWidth(1075), 452); // 451.5
}

TEST(ShellLayoutTest, SplitOnlyForRegularWindowsWiderThanTall) {
    EXPECT_FALSE(isWideLayout({900, 900}, SizeClass::regular));
    EXPECT_TRUE(isWideLayout({901, 900}, SizeClass::regular));
    EXPECT_FALSE(isWideLayout({800, 1000}, SizeClass::regular));
    EXPECT_FALSE(isWideLayout({1200, 800}, SizeClass::compact));
    EXPECT_FALSE(isWideLayout({1200, 800}, SizeClass::unknown));
    // "Regular" is a width threshold on the desktop.
    EXPECT_EQ(horizontalSizeClass(regularWidth - 1), SizeClass::compact);
    EXPECT_EQ(horizontalSizeClass(regularWidth), SizeClass::regular);
    // Wider than tall, so it is the width threshold that rules out the split.
    EXPECT_FALSE(isWideLayout({650, 400}));
    EXPECT_TRUE(isWideLayout({1100, 760}));
}

TEST(ShellLayoutTest, RevealedWidthProgressAndCardStyle) {
    EXPECT_EQ(revealedDrawerWidth(false, 0), 0);
    EXPECT_EQ(revealedDrawerWidth(true, 0), 320);
    // The drag offset is added to the resting width and clamped to 0..320: 320 - 400 gives 0, and
    // 0 + 500 gives 320.
    EXPECT_EQ(revealedDrawerWidth(true, -400), 0);
    EXPECT_EQ(revealedDrawerWidth(false, 500), 320);
    EXPECT_EQ(revealedDrawerWidth(true, -120), 200);
    // A drawer of zero width yields no progress instead of a division by zero.
    EXPECT_EQ(drawerProgress(160, 0), 0);
    const CardStyle open = cardStyle(drawerProgress(320));
    EXPECT_DOUBLE_EQ(open.cornerRadius, 44);
    EXPECT_DOUBLE_EQ(open.veilOpacity, 0.2);
    EXPECT_DOUBLE_EQ(open.shadowOpacity, 0.18);
    // 150 / 320 = 0.46875, which scales the fully open values: 44 * 0.46875 = 20.625 and 0.2 *
    // 0.46875 = 0.09375.
    const CardStyle partway = cardStyle(drawerProgress(150));
    EXPECT_NEAR(partway.cornerRadius, 20.625, 1e-9);
    EXPECT_NEAR(partway.veilOpacity, 0.09375, 1e-9);
    const CardStyle closed = cardStyle(0);
    EXPECT_EQ(closed.cornerRadius, 0);
    EXPECT_EQ(closed.shadowOpacity, 0);
    EXPECT_EQ(chatPanelOffset(true, 700, 20, 10), 0);
    EXPECT_EQ(chatPanelOffset(false, 700, 20, 10), 734);
}

TEST(ShellLayoutTest, DrawerDragFollowsTheFingerAndSettlesPastAThirdOfTheDrawer) {
    struct Case {
        const char* name;
        QPointF start;
        QPointF translation;
        bool drawerOpen;
        bool chatOpen;
        DragChange change;
        // drawerOpen counts only when changesDrawer is true: an open drawer pulled too little
        // expects false there, yet stays open.
        DragEnd end;
    };
    // A third of 320 is about 106.67, hence the pair 106.7 and 106.6; the same distance applies
    // leftward when closing. The edge strip limits only a closed drawer, since the open cases
    // start at x = 200. A drag as tall as it is wide does not count as horizontal.
    const Case cases[] = {
        {"edge drag opens", {10, 300}, {150, -20}, false, false, {true, 150}, {true, true, true}},
        {"short edge drag stays closed",
         {10, 300},
         {100, 0},
         false,
         false,
         {true, 100},
         {true, false, false}},
        {"just past the threshold",
         {10, 300},
         {106.7, 0},
         false,
         false,
         {true, 106.7},
         {true, true, true}},
        {"just short of it",
         {10, 300},
         {106.6, 0},
         false,
         false,
         {true, 106.6},
         {true, false, false}},
        {"outside the edge strip",
         {30, 300},
         {300, 0},
         false,
         false,
         {false, 0},
         {true, false, false}},
        {"leftward pull on a closed drawer",
         {10, 300},
         {-50, 0},
         false,
         false,
         {true, 0},
         {true, false, false}},
        {"open, pulled left far enough",
         {200, 300},
         {-120, 0},
         true,
         false,
         {true, -120},
         {true, true, false}},
        {"open, pulled left too little",
         {200, 300},
         {-100, 0},
         true,
         false,
         {true, -100},
         {true, false, false}},
        {"open, dragged right", {200, 300}, {80, 0}, true, false, {true, 0}, {true, false, false}},
        {"vertical drag", {10, 300}, {150, 150}, false, false, {false, 0}, {true, false, false}},
        {"chat panel open", {10, 300}, {200, 0}, false, true, {false, 0}, {false, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Drag drag{c.start, c.translation};
        const DragChange change = dragChanged(drag, c.drawerOpen, c.chatOpen);
        EXPECT_EQ(change.changesOffset, c.change.changesOffset);
        EXPECT_DOUBLE_EQ(change.offset, c.change.offset);
        // Judged from the same drag and flags, not from the change above, so a drag that never
        // moved the drawer still resets the offset unless the chat panel is open.
        const DragEnd end = dragEnded(drag, c.drawerOpen, c.chatOpen);
        EXPECT_EQ(end.resetsOffset, c.end.resetsOffset);
        EXPECT_EQ(end.changesDrawer, c.end.changesDrawer);
        EXPECT_EQ(end.drawerOpen, c.end.drawerOpen);
    }
}

} // namespace
