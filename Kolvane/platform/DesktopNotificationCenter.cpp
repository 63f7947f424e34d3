#include "platform/DesktopNotificationCenter.h"

#include "platform/Clock.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingReply>
#include <QLoggingCategory>
#include <QTimer>
#include <QVariantMap>
#include <qcoro/qcorodbuspendingcall.h>
#include <qcoro/qcorosignal.h>

#include <algorithm>
#include <chrono>

Q_LOGGING_CATEGORY(lcNotifications, "com.kolvane.app.UserNotifications")

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");

// A timer runs at most this long at a time; a later fire date re-arms it.
constexpr qint64 kLongestWaitMs = 24 * 60 * 60 * 1000;

} // namespace

DesktopNotificationCenter::DesktopNotificationCenter(const Clock& clock, QDBusConnection bus,
                                                     QObject* parent)
    : QObject(parent)
    , m_clock(&clock)
    , m_bus(std::move(bus)) {
    // A notice that the user or the desktop closed can no longer be replaced.
    if (m_bus.isConnected())
        m_bus.connect(kService, kPath, kService, QStringLiteral("NotificationClosed"), this,
                      SLOT(onNotificationClosed(uint, uint)));
}

DesktopNotificationCenter::~DesktopNotificationCenter() = default;

NotificationAuthorizationStatus DesktopNotificationCenter::authorizationStatus() const {
    // The service has no permission model: a desktop that runs it lets the
    // app notify.
    if (!m_bus.isConnected() || !m_bus.interface())
        return NotificationAuthorizationStatus::denied;
    const auto registered = m_bus.interface()->isServiceRegistered(kService);
    return registered.isValid() && registered.value() ? NotificationAuthorizationStatus::authorized
                                                      : NotificationAuthorizationStatus::denied;
}

QCoro::Task<> DesktopNotificationCenter::add(UserNotificationRequest request) {
    // A new request for an identifier replaces the one still waiting.
    dropPending(request.identifier);
    if (!request.fireDate || *request.fireDate <= m_clock->now()) {
        co_await show(std::move(request));
        co_return;
    }
    const QString identifier = request.identifier;
    auto* timer = new QTimer(this);
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, this, [this, identifier] { fire(identifier); });
    m_pending.insert(identifier, Pending{std::move(request), timer});
    arm(m_pending[identifier]);
}

void DesktopNotificationCenter::arm(const Pending& pending) {
    const qint64 left = m_clock->now().msecsTo(*pending.request.fireDate);
    pending.timer->start(std::chrono::milliseconds(std::clamp<qint64>(left, 0, kLongestWaitMs)));
}

void DesktopNotificationCenter::fire(const QString& identifier) {
    const auto it = m_pending.find(identifier);
    if (it == m_pending.end())
        return;
    if (*it->request.fireDate > m_clock->now()) {
        arm(*it);
        return;
    }
    UserNotificationRequest due = std::move(it->request);
    dropPending(identifier);
    showWhenDue(std::move(due));
}

void DesktopNotificationCenter::dropPending(const QString& identifier) {
    const auto it = m_pending.find(identifier);
    if (it == m_pending.end())
        return;
    // Possibly called from the timer's own signal: it goes later.
    it->timer->stop();
    it->timer->deleteLater();
    m_pending.erase(it);
}

QStringList DesktopNotificationCenter::pendingIdentifiers() const {
    QStringList identifiers = m_pending.keys();
    identifiers.sort();
    return identifiers;
}

void DesktopNotificationCenter::removePendingNotificationRequests(const QStringList& identifiers) {
    for (const QString& identifier : identifiers) {
        dropPending(identifier);
        if (const auto shown = m_shown.constFind(identifier); shown != m_shown.constEnd()) {
            close(*shown);
            m_shown.erase(shown);
        }
        if (m_showing.contains(identifier))
            m_withdrawnWhileShowing.insert(identifier);
    }
}

OwnedTask DesktopNotificationCenter::show(UserNotificationRequest request) {
    if (!m_bus.isConnected())
        throw UserNotificationError("no session bus");
    const QString identifier = request.identifier;
    // One call per identifier at a time, so that a second request knows the
    // id of the first and replaces its notice.
    while (m_showing.contains(identifier))
        co_await qCoro(this, &DesktopNotificationCenter::showFinished);
    m_showing.insert(identifier);

    QDBusMessage call =
        QDBusMessage::createMethodCall(kService, kPath, kService, QStringLiteral("Notify"));
    QVariantMap hints;
    hints.insert(QStringLiteral("sound-name"), QStringLiteral("message-new-instant"));
    hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("com.kolvane.app"));
    call << QStringLiteral("Kolvane") << m_shown.value(identifier, 0u) << QString() << request.title
         << request.body << QStringList() << hints << int(-1);
    QDBusPendingCall pending = m_bus.asyncCall(call);
    co_await qCoro(pending).waitForFinished();
    const QDBusPendingReply<uint> reply = pending;

    m_showing.remove(identifier);
    const bool withdrawn = m_withdrawnWhileShowing.remove(identifier);
    if (!reply.isError()) {
        if (withdrawn)
            close(reply.value());
        else
            m_shown.insert(identifier, reply.value());
    }
    emit showFinished(identifier);
    if (reply.isError())
        throw UserNotificationError(reply.error().message().toStdString());
}

void DesktopNotificationCenter::close(uint id) {
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kService,
                                                       QStringLiteral("CloseNotification"));
    call << id;
    m_bus.send(call);
}

void DesktopNotificationCenter::onNotificationClosed(uint id, uint) {
    for (auto it = m_shown.begin(); it != m_shown.end();) {
        if (it.value() == id)
            it = m_shown.erase(it);
        else
            ++it;
    }
}

OwnedTask DesktopNotificationCenter::showWhenDue(UserNotificationRequest request) {
    const QString identifier = request.identifier;
    try {
        co_await add(std::move(request));
    } catch (const UserNotificationError& error) {
        qCWarning(lcNotifications, "notification %s could not be shown: %s",
                  qUtf8Printable(identifier), error.what());
    }
}
