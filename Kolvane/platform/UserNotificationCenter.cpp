#include "platform/UserNotificationCenter.h"

#include "platform/DesktopNotificationCenter.h"

namespace {

UserNotificationCenter*& installed() {
    static UserNotificationCenter* center = nullptr;
    return center;
}

} // namespace

UserNotificationCenter& UserNotificationCenter::shared() {
    static DesktopNotificationCenter fallback;
    UserNotificationCenter* center = installed();
    return center ? *center : fallback;
}

void UserNotificationCenter::setShared(UserNotificationCenter* center) {
    installed() = center;
}
