/*
 * Starts a dbus-daemon of its own and puts a recording notification service on it, reached through
 * a named connection. start() must succeed before serviceBus() is used, since that dereferences
 * the connection made here.
 */
#include "support/PrivateNotificationBus.h"

#include <QDeadlineTimer>

uint FakeNotificationService::Notify(const QString&, uint replacesId, const QString&,
                                     const QString& summary, const QString& body,
                                     const QStringList& actions, const QVariantMap&, int) {
    notified.append({replacesId, summary, body, actions});
    // With `lastId` at 0 the first notice gets 1. Replacing 1 while it shows returns 1 again; once
    // it has been closed, the same call gets 2.
    const uint id = replacesId && showing.contains(replacesId) ? replacesId : ++lastId;
    showing.insert(id);
    return id;
}

void FakeNotificationService::CloseNotification(uint id) {
    closed.append(id);
    // Every call is recorded, but the signal goes out just for a notice that was showing.
    if (showing.remove(id))
        emit NotificationClosed(id, 3);
}

bool PrivateNotificationBus::start() {
    m_daemon.setProgram(QStringLiteral("dbus-daemon"));
    m_daemon.setArguments({QStringLiteral("--session"), QStringLiteral("--nofork"),
                           QStringLiteral("--print-address")});
    m_daemon.start();
    if (!m_daemon.waitForStarted(5000))
        return false;
    const QDeadlineTimer deadline(5000);
    // The daemon prints its address once it listens. If none comes within 5 s, the line read is
    // empty and start() fails.
    while (!m_daemon.canReadLine() && !deadline.hasExpired())
        m_daemon.waitForReadyRead(100);
    m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
    if (m_address.isEmpty())
        return false;
    m_serviceBus = std::make_unique<QDBusConnection>(
        QDBusConnection::connectToBus(m_address, QStringLiteral("fake-notification-service")));
    return m_serviceBus->isConnected() &&
           m_serviceBus->registerObject(
               path, &fake, QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals) &&
           m_serviceBus->registerService(service);
}

PrivateNotificationBus::~PrivateNotificationBus() {
    // Qt keeps a named connection until disconnectFromBus(), so dropping the handle alone would
    // leave it open.
    m_serviceBus.reset();
    QDBusConnection::disconnectFromBus(QStringLiteral("fake-notification-service"));
    m_daemon.terminate();
    m_daemon.waitForFinished(5000);
}
