#pragma once

#include <memory>

// Whether the app is in front of the user. Raw values as the logs write them.
enum class ApplicationState {
    active = 0,
    inactive = 1,
    background = 2
};

// The application's state. The app's provider reads the GUI application's
// state and counts a minimised or hidden window as the background, which
// window systems often report as merely inactive.
class AppStateProvider {
public:
    virtual ~AppStateProvider() = default;
    virtual ApplicationState state() const = 0;

    // The provider over the GUI application.
    static std::unique_ptr<AppStateProvider> makeGuiProvider();
};
