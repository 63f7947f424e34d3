#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <qcoro/qcorotask.h>

#include <functional>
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

// A notification: an identifier, a title, a body, the default sound and the
// sender's own data (`userInfo`, text values); shown at once, or at
// `fireDate` when one is given (it is then pending until that moment, while
// the app runs). A request with the identifier of one pending or shown
// replaces it.
struct UserNotificationRequest {
    QString identifier;
    QString title;
    QString body;
    std::optional<QDateTime> fireDate = std::nullopt;
    QVariantMap userInfo = {};
    friend bool operator==(const UserNotificationRequest&,
                           const UserNotificationRequest&) = default;
};

// The user clicked a shown notification.
struct UserNotificationResponse {
    QString identifier;
    QVariantMap userInfo;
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
    using ResponseHandler = std::function<void(const UserNotificationResponse&)>;

    virtual ~UserNotificationCenter() = default;

    virtual NotificationAuthorizationStatus authorizationStatus() const = 0;
    // Whether the desktop has a notification service at all; without one
    // the status reads denied whatever the user answered.
    virtual bool serviceAvailable() const { return true; }
    // Asks the user for permission unless they already answered; true when
    // the app may notify. Throws UserNotificationError when it cannot ask.
    virtual QCoro::Task<bool> requestAuthorization() {
        co_return authorizationStatus() == NotificationAuthorizationStatus::authorized;
    }
    // Records the user's answer given outside the question (the app's own
    // notification settings).
    virtual void setAuthorizationChoice(bool /*allowed*/) {}
    // Runs `handler` on the GUI thread for each click on a notice.
    virtual void setResponseHandler(ResponseHandler /*handler*/) {}
    // Shows the request, or keeps it until its time; throws
    // UserNotificationError when it cannot be shown.
    virtual QCoro::Task<> add(UserNotificationRequest request) = 0;
    // Withdraws the requests with these identifiers: pending ones are never
    // shown, shown ones are closed.
    virtual void removePendingNotificationRequests(const QStringList& identifiers) = 0;
};
