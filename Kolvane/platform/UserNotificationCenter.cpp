#include "platform/UserNotificationCenter.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingReply>
#include <QVariantMap>
#include <qcoro/qcorodbuspendingcall.h>

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");

// Shows notifications through the desktop's notification service. It has no
// permission model: a desktop that runs the service lets the app notify.
class DesktopNotificationCenter : public UserNotificationCenter {
public:
    NotificationAuthorizationStatus authorizationStatus() const override {
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected() || !bus.interface())
            return NotificationAuthorizationStatus::denied;
        const auto registered = bus.interface()->isServiceRegistered(kService);
        return registered.isValid() && registered.value()
                   ? NotificationAuthorizationStatus::authorized
                   : NotificationAuthorizationStatus::denied;
    }

    QCoro::Task<> add(UserNotificationRequest request) override {
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected())
            throw UserNotificationError("no session bus");
        QDBusMessage call =
            QDBusMessage::createMethodCall(kService, kPath, kService, QStringLiteral("Notify"));
        QVariantMap hints;
        hints.insert(QStringLiteral("sound-name"), QStringLiteral("message-new-instant"));
        hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("com.kolvane.app"));
        call << QStringLiteral("Kolvane") << uint(0) << QString() << request.title << request.body
             << QStringList() << hints << int(-1);
        QDBusPendingCall pending = bus.asyncCall(call);
        co_await pending;
        const QDBusPendingReply<uint> reply = pending;
        if (reply.isError())
            throw UserNotificationError(reply.error().message().toStdString());
    }

    // Every request of this centre is shown at once, so none waits.
    void removePendingNotificationRequests(const QStringList&) override {}
};

} // namespace

std::unique_ptr<UserNotificationCenter> UserNotificationCenter::makeDesktopCenter() {
    return std::make_unique<DesktopNotificationCenter>();
}
