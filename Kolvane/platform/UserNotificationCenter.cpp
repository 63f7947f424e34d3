#include "platform/UserNotificationCenter.h"

#include "platform/DesktopNotificationCenter.h"

std::unique_ptr<UserNotificationCenter>
UserNotificationCenter::makeDesktopCenter(const Clock& clock) {
    return std::make_unique<DesktopNotificationCenter>(clock);
}
