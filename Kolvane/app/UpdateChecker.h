#pragma once

#include <QString>

#include <functional>

// What the app shell needs of the update plug-in's loader: start it once the
// window shows, and run a user-initiated check from "Check for Updates…".
// Failures are the loader's to log; the app works on without it.
class UpdateChecker {
public:
    // Tells the user what a check found.
    using Notifier = std::function<void(const QString& message)>;

    virtual ~UpdateChecker() = default;
    virtual void start() = 0;
    virtual void checkForUpdates() = 0;
    // Where what a check found is told (the window shows it inside itself).
    virtual void setNotifier(Notifier notify) { (void)notify; }
};
