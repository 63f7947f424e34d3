#include "reminders/NotificationAuthorizationStore.h"

#include "platform/ErrorDescription.h"

#include <QLoggingCategory>
#include <QPointer>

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

QCoro::Task<> NotificationAuthorizationStore::refresh() {
    setAuthorizationStatus(m_center.authorizationStatus());
    co_return;
}

void NotificationAuthorizationStore::recordChoice(bool allowed) {
    m_center.setAuthorizationChoice(allowed);
}

QCoro::Task<bool> NotificationAuthorizationStore::requestAuthorization() {
    QPointer<NotificationAuthorizationStore> self(this);
    bool granted = false;
    std::optional<QString> failure;
    try {
        granted = co_await m_center.requestAuthorization();
    } catch (const std::exception& error) {
        failure = describe(error);
    }
    if (!self)
        co_return false;
    // The status is read again whatever the answer.
    co_await self->refresh();
    const NotificationAuthorizationStatus status = self->m_status;
    if (failure) {
        qCCritical(lcNotifications, "authorization request failed: %s", qUtf8Printable(*failure));
        co_return false;
    }
    qCInfo(lcNotifications, "authorization request granted=%d status=%ld", granted ? 1 : 0,
           long(status));
    co_return status == NotificationAuthorizationStatus::authorized;
}
