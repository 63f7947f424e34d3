#pragma once

#include "platform/NotificationPermissionPrompt.h"

// Asks "Allow Kolvane to send notifications?" in a window-modal message box
// over the active window, with "Allow" and "Don't Allow".
class NotificationPermissionQuestion : public NotificationPermissionPrompt {
public:
    QCoro::Task<bool> ask() override;
};
