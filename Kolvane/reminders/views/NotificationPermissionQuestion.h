#pragma once

#include "platform/NotificationPermissionPrompt.h"

// Asks "Allow Kolvane to send notifications?" in an alert inside the active
// window, with "Don't Allow" and "Allow"; Escape answers as "Don't Allow".
class NotificationPermissionQuestion : public NotificationPermissionPrompt {
public:
    QCoro::Task<bool> ask() override;
};
