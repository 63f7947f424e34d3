#pragma once

// What the app shell needs of the update plug-in's loader: start it once the
// window shows, and run a user-initiated check from "Check for Updates…".
// Failures are the loader's to log; the app works on without it.
class UpdateChecker {
public:
    virtual ~UpdateChecker() = default;
    virtual void start() = 0;
    virtual void checkForUpdates() = 0;
};
