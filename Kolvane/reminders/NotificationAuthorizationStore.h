#pragma once

#include "platform/OwnedTask.h"
#include "platform/UserNotificationCenter.h"

#include <QObject>
#include <qcoro/qcorotask.h>

// Whether the app may show notifications, as the notification centre last
// said. Read at start-up and after each permission request only; every screen
// and the scheduler use the last status read. GUI thread only.
class NotificationAuthorizationStore : public QObject {
    Q_OBJECT

public:
    explicit NotificationAuthorizationStore(UserNotificationCenter& center,
                                            QObject* parent = nullptr);

    UserNotificationCenter& center() const { return m_center; }
    // notDetermined until the first refresh.
    NotificationAuthorizationStatus authorizationStatus() const { return m_status; }
    // Whether the desktop had a notification service at the last refresh.
    bool serviceAvailable() const { return m_serviceAvailable; }

    // Reads the centre's status.
    QCoro::Task<> refresh();
    // Asks the user (through the centre), reads the status again, and gives
    // true exactly when the app may now notify. Never throws.
    OwnedTaskOf<bool> requestAuthorization();
    // The user's answer from the app's own notification settings. It is seen
    // at the next refresh, like a change made in system settings.
    void recordChoice(bool allowed);

signals:
    void authorizationStatusChanged(NotificationAuthorizationStatus status);
    void serviceAvailableChanged(bool available);

private:
    void setAuthorizationStatus(NotificationAuthorizationStatus status);

    UserNotificationCenter& m_center;
    NotificationAuthorizationStatus m_status = NotificationAuthorizationStatus::notDetermined;
    bool m_serviceAvailable = true;
};
