#include "platform/DesktopNotificationCenter.h"

#include "platform/Clock.h"
#include "support/Await.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QProcess>
#include <QVariantMap>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");

// A desktop's notification service, as much of it as the centre uses: it
// records every call, and a notice keeps its id when a call replaces it.
class FakeNotificationService : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    struct Notice {
        uint replacesId;
        QString summary;
        QString body;
    };
    QList<Notice> notified;
    QList<uint> closed;
    QSet<uint> showing;
    uint lastId = 0;

public slots:
    uint Notify(const QString&, uint replacesId, const QString&, const QString& summary,
                const QString& body, const QStringList&, const QVariantMap&, int) {
        notified.append({replacesId, summary, body});
        const uint id = replacesId && showing.contains(replacesId) ? replacesId : ++lastId;
        showing.insert(id);
        return id;
    }
    void CloseNotification(uint id) {
        closed.append(id);
        if (showing.remove(id))
            emit NotificationClosed(id, 3);
    }

signals:
    void NotificationClosed(uint id, uint reason);
};

// Counts the service's NotificationClosed signals as the app's connection
// receives them (the centre hears them in the same dispatch).
class ClosedWatcher : public QObject {
    Q_OBJECT
public:
    int count = 0;
public slots:
    void closed(uint, uint) { ++count; }
};

// A bus of the test's own, so that no desktop sees the notices: a private
// dbus-daemon, one connection for the fake service and one for the centre.
class DesktopNotificationCenterTest : public ::testing::Test {
protected:
    void SetUp() override {
        daemon.setProgram(QStringLiteral("dbus-daemon"));
        daemon.setArguments({QStringLiteral("--session"), QStringLiteral("--nofork"),
                             QStringLiteral("--print-address")});
        daemon.start();
        ASSERT_TRUE(daemon.waitForStarted(5000)) << "dbus-daemon (Debian package dbus) is needed";
        ASSERT_TRUE(waitUntil([&] { return daemon.canReadLine(); }, 5000));
        address = QString::fromUtf8(daemon.readLine()).trimmed();
        ASSERT_FALSE(address.isEmpty());

        serviceBus = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(address, QStringLiteral("fake-notification-service")));
        ASSERT_TRUE(serviceBus->isConnected());
        ASSERT_TRUE(serviceBus->registerObject(
            kPath, &service, QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals));
        ASSERT_TRUE(serviceBus->registerService(kService));

        appBus = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(address, QStringLiteral("kolvane-app")));
        ASSERT_TRUE(appBus->isConnected());
        center = std::make_unique<DesktopNotificationCenter>(clock, *appBus);
    }

    void TearDown() override {
        center.reset();
        appBus.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("kolvane-app"));
        serviceBus.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("fake-notification-service"));
        daemon.terminate();
        daemon.waitForFinished(5000);
    }

    UserNotificationRequest request(const QString& identifier, const QString& body = "Ready.") {
        return {identifier, QStringLiteral("Kolvane"), body};
    }

    SystemClock clock;
    QProcess daemon;
    QString address;
    FakeNotificationService service;
    std::unique_ptr<QDBusConnection> serviceBus;
    std::unique_ptr<QDBusConnection> appBus;
    std::unique_ptr<DesktopNotificationCenter> center;
};

} // namespace

TEST_F(DesktopNotificationCenterTest, ANoticeWithAShownIdentifierReplacesIt) {
    EXPECT_EQ(center->authorizationStatus(), NotificationAuthorizationStatus::authorized);
    const QString turn = QStringLiteral("chat.turnFinished.M1");
    // Two requests for one turn, the second sent before the first answered.
    QCoro::Task<> first = center->add(request(turn, QStringLiteral("Your reply is ready.")));
    QCoro::Task<> second = center->add(request(turn, QStringLiteral("Your meal is logged.")));
    await(std::move(first));
    await(std::move(second));
    await(center->add(request(QStringLiteral("chat.turnFinished.M2"))));

    ASSERT_EQ(service.notified.size(), 3);
    EXPECT_EQ(service.notified[0].replacesId, 0u);
    EXPECT_EQ(service.notified[1].replacesId, 1u); // the first notice, replaced
    EXPECT_EQ(service.notified[1].body, QStringLiteral("Your meal is logged."));
    EXPECT_EQ(service.notified[2].replacesId, 0u); // another identifier, a notice of its own
    EXPECT_EQ(service.showing, (QSet<uint>{1u, 2u}));
}

TEST_F(DesktopNotificationCenterTest, RemovingAnIdentifierClosesItsNoticeOnce) {
    const QString turn = QStringLiteral("chat.turnFinished.M1");
    await(center->add(request(turn)));
    await(center->add(request(QStringLiteral("other"))));
    center->removePendingNotificationRequests({turn, QStringLiteral("never-shown")});
    ASSERT_TRUE(waitUntil([&] { return service.closed.size() == 1; }));
    EXPECT_EQ(service.closed, QList<uint>{1u});
    EXPECT_EQ(service.showing, QSet<uint>{2u});

    // Gone from the map: the next notice for it is a new one.
    center->removePendingNotificationRequests({turn});
    await(center->add(request(turn)));
    EXPECT_EQ(service.notified.last().replacesId, 0u);
    QTest::qWait(50);
    EXPECT_EQ(service.closed.size(), 1);
}

TEST_F(DesktopNotificationCenterTest, ANoticeWithdrawnWhileItIsBeingShownIsClosed) {
    const QString turn = QStringLiteral("chat.turnFinished.M1");
    QCoro::Task<> showing = center->add(request(turn));
    center->removePendingNotificationRequests({turn});
    await(std::move(showing));
    ASSERT_TRUE(waitUntil([&] { return service.closed == QList<uint>{1u}; }));
    EXPECT_TRUE(service.showing.isEmpty());
}

TEST_F(DesktopNotificationCenterTest, ANoticeTheUserClosedIsNotReplacedButShownAnew) {
    const QString turn = QStringLiteral("chat.turnFinished.M1");
    await(center->add(request(turn)));
    ClosedWatcher watcher;
    ASSERT_TRUE(appBus->connect(kService, kPath, kService, QStringLiteral("NotificationClosed"),
                                &watcher, SLOT(closed(uint, uint))));
    service.CloseNotification(1); // the user dismissed it
    ASSERT_TRUE(waitUntil([&] { return watcher.count == 1; }));
    await(center->add(request(turn)));
    EXPECT_EQ(service.notified.last().replacesId, 0u);
}

TEST_F(DesktopNotificationCenterTest, ARequestWithAFireDateWaitsAndCanBeWithdrawn) {
    const QString nudge = QStringLiteral("reminder.openPlanNudge.2025-03-10");
    UserNotificationRequest later = request(nudge);
    later.fireDate = QDateTime::currentDateTimeUtc().addSecs(3600);
    await(center->add(later));
    EXPECT_EQ(center->pendingIdentifiers(), QStringList{nudge});
    center->removePendingNotificationRequests({nudge});
    EXPECT_TRUE(center->pendingIdentifiers().isEmpty());

    // A request that comes due is shown by the centre itself.
    UserNotificationRequest soon = request(QStringLiteral("soon"));
    soon.fireDate = QDateTime::currentDateTimeUtc().addMSecs(50);
    await(center->add(soon));
    EXPECT_EQ(center->pendingIdentifiers(), QStringList{QStringLiteral("soon")});
    ASSERT_TRUE(waitUntil([&] { return service.notified.size() == 1; }));
    EXPECT_TRUE(center->pendingIdentifiers().isEmpty());
    QTest::qWait(50);
    // The withdrawn one never showed.
    EXPECT_EQ(service.notified.size(), 1);
}

TEST_F(DesktopNotificationCenterTest, WithoutTheServiceNothingIsAuthorisedOrShown) {
    ASSERT_TRUE(serviceBus->unregisterService(kService));
    ASSERT_TRUE(waitUntil(
        [&] { return center->authorizationStatus() == NotificationAuthorizationStatus::denied; }));
    EXPECT_THROW(await(center->add(request(QStringLiteral("x")))), UserNotificationError);

    DesktopNotificationCenter unconnected(clock, QDBusConnection(QStringLiteral("no-such-bus")));
    EXPECT_EQ(unconnected.authorizationStatus(), NotificationAuthorizationStatus::denied);
    EXPECT_THROW(await(unconnected.add(request(QStringLiteral("x")))), UserNotificationError);
}

#include "DesktopNotificationCenterTest.moc"
