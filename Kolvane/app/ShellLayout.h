#pragma once

#include <QPointF>
#include <QSizeF>

// The geometry of the chat shell: which layout a window gets, how wide the
// chat column is, and how the day card follows a drag that opens or closes
// the day drawer. Pure functions, so that the rounding and the thresholds can
// be checked without a window.
namespace ShellLayout {

inline constexpr double drawerWidth = 320;
inline constexpr double edgeSwipeWidth = 24;
// A window at least this wide counts as a regular horizontal size class.
inline constexpr double regularWidth = 700;
inline constexpr double chatColumnFraction = 0.42;
inline constexpr double minimumDragDistance = 10;

enum class SizeClass {
    unknown,
    compact,
    regular
};

SizeClass horizontalSizeClass(double width);

// Split layout exactly when the size class is regular and the window is
// strictly wider than tall.
bool isWideLayout(const QSizeF& container, SizeClass sizeClass);
bool isWideLayout(const QSizeF& container);

// The container width × 0.42, rounded to the nearest point with halves away
// from zero (1025 gives 431).
int chatColumnWidth(double containerWidth);

// The part of the drawer the day card uncovers: the resting width plus the
// drag offset, clamped to [0, drawer width].
double revealedDrawerWidth(bool drawerOpen, double dragOffset, double width = drawerWidth);
// revealed / width, in [0, 1]; 0 for a drawer of no width.
double drawerProgress(double revealed, double width = drawerWidth);

// How the day card looks at drawer progress p.
struct CardStyle {
    double cornerRadius;  // 44 × p
    double veilOpacity;   // white at 0.2 × p
    double shadowOpacity; // black at 0.18 × p
};
CardStyle cardStyle(double progress);

// The chat panel's downward offset in the overlay layout.
double chatPanelOffset(bool chatSheetOpen, double containerHeight, double topInset = 0,
                       double bottomInset = 0);

// A drag in the overlay layout, from its start location by `translation`.
struct Drag {
    QPointF start;
    QPointF translation;

    // More horizontal than vertical, strictly.
    bool isHorizontal() const;
};

// The drag offset while the drag goes on, or none when it leaves the offset
// as it was.
struct DragChange {
    bool changesOffset = false;
    double offset = 0;
};
DragChange dragChanged(const Drag& drag, bool drawerOpen, bool chatSheetOpen,
                       double width = drawerWidth, double edge = edgeSwipeWidth);

// What a released drag does: the drawer's new state (or none when it stays),
// and whether the offset springs back to 0. With the chat panel open it does
// nothing at all.
struct DragEnd {
    bool resetsOffset = false;
    bool changesDrawer = false;
    bool drawerOpen = false;
};
DragEnd dragEnded(const Drag& drag, bool drawerOpen, bool chatSheetOpen, double width = drawerWidth,
                  double edge = edgeSwipeWidth);

} // namespace ShellLayout
