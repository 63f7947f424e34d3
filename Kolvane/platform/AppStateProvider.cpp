/*
 * Works out the application state from the top-level windows first and from Qt's own state after
 * that, so a fully hidden or minimised app is background whatever Qt reports.
 */
#include "platform/AppStateProvider.h"

#include <QGuiApplication>
#include <QWindow>

namespace {

class GuiAppStateProvider : public AppStateProvider {
public:
    ApplicationState state() const override {
        // Without a GUI application object there are no windows to ask about.
        if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
            return ApplicationState::background;
        const QWindowList windows = QGuiApplication::topLevelWindows();
        bool anyShown = false;
        for (const QWindow* window : windows) {
            if (window->isVisible() && !(window->windowStates() & Qt::WindowMinimized))
                anyShown = true;
        }
        // An empty window list does not count as hidden: Qt's state decides then.
        if (!windows.isEmpty() && !anyShown)
            return ApplicationState::background;
        switch (QGuiApplication::applicationState()) {
        case Qt::ApplicationActive:
            return ApplicationState::active;
        case Qt::ApplicationInactive:
            return ApplicationState::inactive;
        case Qt::ApplicationHidden:
        case Qt::ApplicationSuspended:
            return ApplicationState::background;
        }
        // Reached only for a value that none of the cases above names.
        return ApplicationState::inactive;
    }
};

} // namespace

std::unique_ptr<AppStateProvider> AppStateProvider::makeGuiProvider() {
    return std::make_unique<GuiAppStateProvider>();
}
