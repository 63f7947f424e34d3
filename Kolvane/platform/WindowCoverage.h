#pragma once

#include <memory>

class QWindow;

// Whether a window is wholly covered by other windows, as the display server
// reports it. The report is kept on the window itself, so that whatever draws
// in it can ask without being handed anything; a window the display says
// nothing about counts as not covered.
class WindowCoverage {
public:
    virtual ~WindowCoverage() = default;
    // Starts following the reports for `window` (a top-level window), for as
    // long as both live.
    virtual void watch(QWindow* window) = 0;

    static bool isFullyCovered(const QWindow* window);
    static void setFullyCovered(QWindow* window, bool covered);

    // The display's reports: the X server's visibility events when the app
    // runs on X11, none elsewhere.
    static std::unique_ptr<WindowCoverage> makeDisplayCoverage();
};
