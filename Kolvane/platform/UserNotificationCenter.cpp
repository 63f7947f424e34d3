#include "platform/UserNotificationCenter.h"

#include "platform/DesktopNotificationCenter.h"

std::unique_ptr<UserNotificationCenter> UserNotificationCenter::makeDesktopCenter() {
    return std::make_unique<DesktopNotificationCenter>(QDBusConnection::sessionBus());
}
