#pragma once

#include "platform/OwnedTask.h"
#include "platform/UserNotificationCenter.h"

#include <QDBusConnection>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>

class Clock;
class QTimer;

// The app's notification centre on the desktop's notification service
// (org.freedesktop.Notifications) of a bus, the session bus unless given.
// It keeps the service's id of every notice it showed under the request's
// identifier, so that a request with the same identifier replaces the shown
// notice instead of adding a second one, and removing an identifier closes
// it. Requests with a fire date wait on a timer while the app runs, against
// the given clock. Without a
// bus or a service it reports notifications as not authorised and fails to
// add, and never crashes. Lives on the GUI thread.
class DesktopNotificationCenter : public QObject, public UserNotificationCenter {
    Q_OBJECT
public:
    explicit DesktopNotificationCenter(const Clock& clock,
                                       QDBusConnection bus = QDBusConnection::sessionBus(),
                                       QObject* parent = nullptr);
    ~DesktopNotificationCenter() override;

    NotificationAuthorizationStatus authorizationStatus() const override;
    QCoro::Task<> add(UserNotificationRequest request) override;
    void removePendingNotificationRequests(const QStringList& identifiers) override;

    // The identifiers of requests that wait for their time.
    QStringList pendingIdentifiers() const;

signals:
    // A Notify call for this identifier has answered (or failed).
    void showFinished(const QString& identifier);

private slots:
    void onNotificationClosed(uint id, uint reason);

private:
    struct Pending {
        UserNotificationRequest request; // with a fire date
        QTimer* timer = nullptr;
    };

    OwnedTask show(UserNotificationRequest request);
    // Shows a request whose time came; a failure is logged.
    OwnedTask showWhenDue(UserNotificationRequest request);
    void close(uint id);
    void arm(const Pending& pending);
    void fire(const QString& identifier);
    void dropPending(const QString& identifier);

    const Clock* m_clock;
    QDBusConnection m_bus;
    // Shown notices: the request's identifier -> the service's id.
    QHash<QString, uint> m_shown;
    // Identifiers whose Notify call has not answered yet.
    QSet<QString> m_showing;
    // Identifiers withdrawn while their Notify call ran: closed once it answers.
    QSet<QString> m_withdrawnWhileShowing;
    // Requests that wait for their time.
    QHash<QString, Pending> m_pending;
};
