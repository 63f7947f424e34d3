/*
 * Computes the shell's geometry from plain numbers and keeps no state. The drawer values build on
 * each other: the offset from dragChanged() fits revealedDrawerWidth(), drawerProgress() turns
 * that width into a fraction, and cardStyle() scales by it. When the drag is over, dragEnded()
 * tells whether the drawer switches.
 */
#include "app/ShellLayout.h"

#include <algorithm>
#include <cmath>

namespace ShellLayout {

SizeClass horizontalSizeClass(double width) {
    if (width <= 0)
        return SizeClass::unknown;
    return width >= regularWidth ? SizeClass::regular : SizeClass::compact;
}

bool isWideLayout(const QSizeF& container, SizeClass sizeClass) {
    return sizeClass == SizeClass::regular && container.width() > container.height();
}

bool isWideLayout(const QSizeF& container) {
    return isWideLayout(container, horizontalSizeClass(container.width()));
}

int chatColumnWidth(double containerWidth) {
    // std::round rounds halves away from zero, as the column width needs;
    // rint's ties-to-even would give 430 for 430.5.
    return static_cast<int>(std::round(containerWidth * chatColumnFraction));
}

double revealedDrawerWidth(bool drawerOpen, double dragOffset, double width) {
    const double base = drawerOpen ? width : 0;
    // With width 300, an open drawer dragged by -100 shows 200, and a closed one dragged by 350
    // stops at 300. The inner max keeps the upper bound from falling below the lower one, which
    // std::clamp does not allow.
    return std::clamp(base + dragOffset, 0.0, std::max(width, 0.0));
}

double drawerProgress(double revealed, double width) {
    if (width <= 0)
        return 0;
    return std::min(revealed / width, 1.0);
}

CardStyle cardStyle(double progress) {
    if (progress <= 0)
        return {0, 0, 0};
    return {44 * progress, 0.2 * progress, 0.18 * progress};
}

double chatPanelOffset(bool chatSheetOpen, double containerHeight, double topInset,
                       double bottomInset) {
    // Closed, the panel sits below the container and both insets: 800 high with insets 50 and 30
    // gives 884.
    return chatSheetOpen ? 0 : containerHeight + topInset + bottomInset + 4;
}

bool Drag::isHorizontal() const {
    // An exact diagonal counts as vertical.
    return std::abs(translation.y()) < std::abs(translation.x());
}

DragChange dragChanged(const Drag& drag, bool drawerOpen, bool chatSheetOpen, double width,
                       double edge) {
    Q_UNUSED(width);
    if (chatSheetOpen || !drag.isHorizontal())
        return {};
    // An open drawer follows leftward movement only; a closed one, below, rightward only and from
    // the edge.
    if (drawerOpen)
        return {true, std::min(drag.translation.x(), 0.0)};
    if (drag.start.x() < edge)
        return {true, std::max(drag.translation.x(), 0.0)};
    return {};
}

DragEnd dragEnded(const Drag& drag, bool drawerOpen, bool chatSheetOpen, double width,
                  double edge) {
    if (chatSheetOpen)
        return {};
    DragEnd end;
    // Set even for a vertical or short drag, so a partly moved drawer returns to its resting
    // place.
    end.resetsOffset = true;
    const double threshold = width / 3;
    if (drag.isHorizontal()) {
        // At width 300 the threshold is 100: -120 closes the drawer, exactly -100 does not.
        if (drawerOpen && drag.translation.x() < -threshold) {
            end.changesDrawer = true;
            end.drawerOpen = false;
        } else if (!drawerOpen && drag.start.x() < edge && drag.translation.x() > threshold) {
            end.changesDrawer = true;
            end.drawerOpen = true;
        }
    }
    return end;
}

} // namespace ShellLayout
