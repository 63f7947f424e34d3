#pragma once

#include <qcoro/qcorotask.h>

// Asks the user whether the app may show notifications. The app shows a
// window-modal question; tests answer in its place.
class NotificationPermissionPrompt {
public:
    virtual ~NotificationPermissionPrompt() = default;
    // True when the user allows.
    virtual QCoro::Task<bool> ask() = 0;
};
