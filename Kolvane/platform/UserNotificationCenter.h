#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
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

// A notification: an identifier, a title, a body and the default sound;
// shown at once, or at `fireDate` when one is given (it is then pending until
// that moment, while the app runs). A request with the identifier of one
// pending or shown replaces it.
struct UserNotificationRequest {
    QString identifier;
    QString title;
    QString body;
    std::optional<QDateTime> fireDate = std::nullopt;
    friend bool operator==(const UserNotificationRequest&,
                           const UserNotificationRequest&) = default;
};

// Why a notification could not be shown.
class Clock;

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
    // Shows the request, or keeps it until its time; throws
    // UserNotificationError when it cannot be shown.
    virtual QCoro::Task<> add(UserNotificationRequest request) = 0;
    // Withdraws the requests with these identifiers: pending ones are never
    // shown, shown ones are closed.
    virtual void removePendingNotificationRequests(const QStringList& identifiers) = 0;

    // The centre over the desktop's notification service; fire dates are
    // read against `clock`, which must outlive it.
    static std::unique_ptr<UserNotificationCenter> makeDesktopCenter(const Clock& clock);
};
