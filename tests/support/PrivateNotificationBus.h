#pragma once

// A session bus of the test's own (a private dbus-daemon), so that no
// desktop sees the notices, with a fake desktop notification service on it.

#include <QDBusConnection>
#include <QList>
#include <QObject>
#include <QProcess>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <memory>

// A desktop's notification service, as much of it as the app uses: it
// records every call, and a notice keeps its id when a call replaces it.
class FakeNotificationService : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    struct Notice {
        uint replacesId;
        QString summary;
        QString body;
        QStringList actions;
    };
    QList<Notice> notified;
    QList<uint> closed;
    QSet<uint> showing;
    uint lastId = 0;

    // The user clicks a notice.
    void click(uint id) { emit ActionInvoked(id, QStringLiteral("default")); }

public slots:
    uint Notify(const QString&, uint replacesId, const QString&, const QString& summary,
                const QString& body, const QStringList& actions, const QVariantMap&, int);
    void CloseNotification(uint id);

signals:
    void NotificationClosed(uint id, uint reason);
    void ActionInvoked(uint id, const QString& actionKey);
};

class PrivateNotificationBus {
public:
    static inline const QString service = QStringLiteral("org.freedesktop.Notifications");
    static inline const QString path = QStringLiteral("/org/freedesktop/Notifications");

    // Starts the daemon and registers the service; false when that fails
    // (dbus-daemon, Debian package dbus, is needed).
    bool start();
    ~PrivateNotificationBus();

    QString address() const { return m_address; }
    QDBusConnection& serviceBus() { return *m_serviceBus; }
    FakeNotificationService fake;

private:
    QProcess m_daemon;
    QString m_address;
    std::unique_ptr<QDBusConnection> m_serviceBus;
};
