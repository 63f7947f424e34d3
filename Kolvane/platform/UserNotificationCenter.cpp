/*
 * Gives callers the desktop centre as the abstract interface, passing it the address of their
 * clock.
 */
#include "platform/UserNotificationCenter.h"

#include "platform/DesktopNotificationCenter.h"

std::unique_ptr<UserNotificationCenter>
UserNotificationCenter::makeDesktopCenter(const Clock& clock) {
    DesktopNotificationCenter::Options options;
    options.clock = &clock;
    return std::make_unique<DesktopNotificationCenter>(std::move(options));
}
