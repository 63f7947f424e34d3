#pragma once

#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

#include <memory>
#include <stdexcept>

// Whether the user lets the app show notifications. Raw values as the logs
// write them.
enum class NotificationAuthorizationStatus {
    notDetermined = 0,
    denied = 1,
    authorized = 2,
    provisional = 3,
    ephemeral = 4
};

// A notification to show at once: an identifier, a title, a body and the
// default sound.
struct UserNotificationRequest {
    QString identifier;
    QString title;
    QString body;
    friend bool operator==(const UserNotificationRequest&,
                           const UserNotificationRequest&) = default;
};

// Why a notification could not be shown.
class UserNotificationError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The app's local notifications. The app's centre shows them through the
// desktop's notification service (org.freedesktop.Notifications on the
// session bus); without a bus or a service it reports notifications as not
// authorised and fails to add, and never crashes.
class UserNotificationCenter {
public:
    virtual ~UserNotificationCenter() = default;

    virtual NotificationAuthorizationStatus authorizationStatus() const = 0;
    // Shows the request; throws UserNotificationError when it cannot.
    virtual QCoro::Task<> add(UserNotificationRequest request) = 0;
    // Withdraws requests that wait for their time; shown ones stay.
    virtual void removePendingNotificationRequests(const QStringList& identifiers) = 0;

    // The centre over the desktop's notification service.
    static std::unique_ptr<UserNotificationCenter> makeDesktopCenter();
};
