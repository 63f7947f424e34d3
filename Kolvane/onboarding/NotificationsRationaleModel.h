#pragma once

#include "platform/OwnedTask.h"

#include <QObject>
#include <qcoro/qcorotask.h>

#include <functional>

class NotificationAuthorizationStore;

// The funnel's last screen: "Turn on reminders" asks for notification
// permission and, when it is granted, schedules the reminders before the
// funnel finishes; "Not now" finishes it at once. GUI thread only.
class NotificationsRationaleModel : public QObject {
    Q_OBJECT

public:
    using Reconcile = std::function<QCoro::Task<>()>;

    NotificationsRationaleModel(NotificationAuthorizationStore& authorization, Reconcile reconcile,
                                std::function<void()> onContinue, QObject* parent = nullptr);

    // From the first tap on "Turn on reminders" on; never false again.
    bool requestInFlight() const { return m_requestInFlight; }

    OwnedTask turnOnReminders();
    void notNow();

signals:
    void requestInFlightChanged();

private:
    NotificationAuthorizationStore& m_authorization;
    Reconcile m_reconcile;
    std::function<void()> m_onContinue;
    bool m_requestInFlight = false;
};
