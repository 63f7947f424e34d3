/*
 * Keeps the covered mark as a dynamic property of the window, so the source that reports and the
 * code that draws share only the window itself. The factory picks that source from the platform
 * interface of the running application.
 */
#include "platform/WindowCoverage.h"

#include "platform/X11WindowCoverage.h"

#include <QGuiApplication>
#include <QWindow>
#include <qguiapplication_platform.h>

namespace {

constexpr char kFullyCovered[] = "kolvaneFullyCovered";

// Nothing tells the app that a window is covered.
class SilentWindowCoverage : public WindowCoverage {
public:
    void watch(QWindow*) override {}
};

} // namespace

bool WindowCoverage::isFullyCovered(const QWindow* window) {
    return window && window->property(kFullyCovered).toBool();
}

void WindowCoverage::setFullyCovered(QWindow* window, bool covered) {
    // An unset property reads as false, so a first "not covered" writes nothing, and repeated
    // reports cause no property change events.
    if (window && isFullyCovered(window) != covered)
        window->setProperty(kFullyCovered, covered);
}

std::unique_ptr<WindowCoverage> WindowCoverage::makeDisplayCoverage() {
    auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (application) {
        if (auto* x11 = application->nativeInterface<QNativeInterface::QX11Application>())
            return std::make_unique<X11WindowCoverage>(x11->connection());
    }
    return std::make_unique<SilentWindowCoverage>();
}
