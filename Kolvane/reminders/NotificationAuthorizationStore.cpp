/*
 * Caches the notification center's availability and authorization status and signals when either
 * changes. refresh() is where both are read from the center; a request for authorization ends with
 * a refresh, so its answer rests on the status just read.
 */
#include "reminders/NotificationAuthorizationStore.h"

#include "platform/ErrorDescription.h"

#include <QLoggingCategory>

namespace {
Q_LOGGING_CATEGORY(lcNotifications, "com.kolvane.app.Notifications")
}

NotificationAuthorizationStore::NotificationAuthorizationStore(UserNotificationCenter& center,
                                                               QObject* parent)
    : QObject(parent)
    , m_center(center) {}

void NotificationAuthorizationStore::setAuthorizationStatus(
    NotificationAuthorizationStatus status) {
    if (status == m_status)
        return;
    m_status = status;
    emit authorizationStatusChanged(status);
}

// Nothing is awaited here; co_return is what makes the function a coroutine.
QCoro::Task<> NotificationAuthorizationStore::refresh() {
    const bool available = m_center.serviceAvailable();
    if (available != m_serviceAvailable) {
        m_serviceAvailable = available;
        emit serviceAvailableChanged(available);
    }
    setAuthorizationStatus(m_center.authorizationStatus());
    co_return;
}

// Only the center is told; m_status keeps its old value until the next refresh().
void NotificationAuthorizationStore::recordChoice(bool allowed) {
    m_center.setAuthorizationChoice(allowed);
}

OwnedTaskOf<bool> NotificationAuthorizationStore::requestAuthorization() {
    bool granted = false;
    // The message is kept for later because C++ does not allow co_await inside a catch handler,
    // and refresh() must run after a failure too.
    std::optional<QString> failure;
    try {
        granted = co_await m_center.requestAuthorization();
    } catch (const std::exception& error) {
        failure = describe(error);
    }
    // The status is read again whatever the answer.
    co_await refresh();
    if (failure) {
        qCCritical(lcNotifications, "authorization request failed: %s", qUtf8Printable(*failure));
        co_return false;
    }
    qCInfo(lcNotifications, "authorization request granted=%d status=%ld", granted ? 1 : 0,
           long(m_status));
    // The status decides, not `granted`, which is only logged: granted=1 with any status other
    // than authorized still returns false.
    co_return m_status == NotificationAuthorizationStatus::authorized;
}
