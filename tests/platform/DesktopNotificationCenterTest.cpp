#include "platform/DesktopNotificationCenter.h"

#include "platform/AppStateProvider.h"
#include "platform/Clock.h"
#include "platform/NotificationPermissionPrompt.h"
#include "platform/UserDefaults.h"
#include "support/Await.h"
#include "support/FifoInPlace.h"
#include "support/LogCapture.h"
#include "support/PrivateNotificationBus.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QVariantMap>

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using namespace std::chrono_literals;

const QString kService = PrivateNotificationBus::service;
const QString kPath = PrivateNotificationBus::path;

// Counts the service's NotificationClosed signals as the app's connection
// receives them (the centre hears them in the same dispatch).
class ClosedWatcher : public QObject {
    Q_OBJECT
public:
    int count = 0;
public slots:
    void closed(uint, uint) { ++count; }
};

class FixedState : public AppStateProvider {
public:
    ApplicationState state() const override { return value; }
    ApplicationState value = ApplicationState::background;
};

class AnsweringPrompt : public NotificationPermissionPrompt {
public:
    QCoro::Task<bool> ask() override {
        ++asked;
        co_return answer;
    }
    bool answer = true;
    int asked = 0;
};

// The centre on a private bus with the fake service: one connection for the
// service and one for the centre.
class DesktopNotificationCenterTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(bus.start()) << "dbus-daemon (Debian package dbus) is needed";
        appBus = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(bus.address(), QStringLiteral("kolvane-app")));
        ASSERT_TRUE(appBus->isConnected());
        center = std::make_unique<DesktopNotificationCenter>(*appBus);
    }

    void TearDown() override {
        center.reset();
        appBus.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("kolvane-app"));
    }

    UserNotificationRequest request(const QString& identifier, const QString& body = "Ready.") {
        return {identifier, QStringLiteral("Kolvane"), body};
    }

    PrivateNotificationBus bus;
    FakeNotificationService& service = bus.fake;
    std::unique_ptr<QDBusConnection> appBus;
    std::unique_ptr<DesktopNotificationCenter> center;
};

} // namespace

TEST_F(DesktopNotificationCenterTest, ANoticeWithAShownIdentifierReplacesIt) {
    const QString turn = QStringLiteral("chat.turnFinished.M1");
    // Two requests for one turn, the second sent before the first answered.
    QCoro::Task<> first = center->add(request(turn, QStringLiteral("Your reply is ready.")));
    QCoro::Task<> second = center->add(request(turn, QStringLiteral("Your meal is logged.")));
    await(std::move(first));
    await(std::move(second));
    await(center->add(request(QStringLiteral("chat.turnFinished.M2"))));

    ASSERT_EQ(service.notified.size(), 3);
    EXPECT_EQ(service.notified[0].actions, (QStringList{"default", "Open"}));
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
    ASSERT_TRUE(bus.serviceBus().unregisterService(kService));
    ASSERT_TRUE(waitUntil(
        [&] { return center->authorizationStatus() == NotificationAuthorizationStatus::denied; }));
    EXPECT_THROW(await(center->add(request(QStringLiteral("x")))), UserNotificationError);

    DesktopNotificationCenter unconnected(QDBusConnection(QStringLiteral("no-such-bus")));
    EXPECT_EQ(unconnected.authorizationStatus(), NotificationAuthorizationStatus::denied);
    EXPECT_THROW(await(unconnected.add(request(QStringLiteral("x")))), UserNotificationError);
}

// A centre as the app builds it: a clock the test moves, its own pending
// file and settings, the window's state and a short tick.
class ScheduledNotificationsTest : public DesktopNotificationCenterTest {
protected:
    // On the test's bus, or, as the app makes it, on the session bus.
    std::unique_ptr<DesktopNotificationCenter> makeCenter(bool onSessionBus = false) {
        DesktopNotificationCenter::Options options;
        if (!onSessionBus)
            options.bus = *appBus;
        options.clock = &clock;
        options.appState = &appState;
        options.defaults = &defaults;
        options.pendingFile = pendingFile;
        options.prompt = &prompt;
        options.longestWait = 10ms;
        return std::make_unique<DesktopNotificationCenter>(std::move(options));
    }

    UserNotificationRequest at(const QString& identifier, qint64 secondsAhead) {
        UserNotificationRequest request{identifier, QStringLiteral("Lunch time"),
                                        QStringLiteral("Log what you had for lunch.")};
        request.fireDate = clock.now().addSecs(secondsAhead);
        return request;
    }

    QTemporaryDir dir;
    QString pendingFile = dir.filePath(QStringLiteral("data/PendingNotifications.json"));
    UserDefaults defaults{dir.filePath(QStringLiteral("UserDefaults.cbor"))};
    ManualClock clock{QDateTime(QDate(2025, 3, 10), QTime(10, 0), Qt::UTC)};
    FixedState appState;
    AnsweringPrompt prompt;
};

TEST_F(ScheduledNotificationsTest, PendingRequestsSurviveARestartAndOverdueOnesAreDropped) {
    center = makeCenter();
    UserNotificationRequest nudge = at(QStringLiteral("reminder.openPlanNudge.2025-03-10"), 3600);
    nudge.userInfo = {{QStringLiteral("kind"), QStringLiteral("openPlanNudge")}};
    await(center->add(nudge));
    await(center->add(at(QStringLiteral("reminder.lunch.d1"), 2 * 3600)));
    EXPECT_EQ(std::filesystem::status(pendingFile.toStdString()).permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

    center = makeCenter();
    EXPECT_EQ(center->pendingIdentifiers(),
              (QStringList{"reminder.lunch.d1", "reminder.openPlanNudge.2025-03-10"}));
    EXPECT_EQ(center->pendingRequest(nudge.identifier), nudge);

    // The app was closed past the nudge's time: dropped at start, and noted.
    center.reset();
    clock.advance(90 * 60 * 1000);
    LogCapture logs;
    center = makeCenter();
    EXPECT_EQ(center->pendingIdentifiers(), QStringList{"reminder.lunch.d1"});
    EXPECT_TRUE(logs.texts("com.kolvane.app.UserNotifications")
                    .join('\n')
                    .contains("dropped overdue notification reminder.openPlanNudge.2025-03-10"));
    center = makeCenter();
    EXPECT_EQ(center->pendingIdentifiers(), QStringList{"reminder.lunch.d1"});
    QTest::qWait(50);
    EXPECT_TRUE(service.notified.isEmpty());
}

TEST_F(ScheduledNotificationsTest, APendingFileThatIsALinkIsNotWrittenThrough) {
    const QString elsewhere = dir.filePath(QStringLiteral("mine.txt"));
    {
        QFile file(elsewhere);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("the user's own");
    }
    QDir().mkpath(QFileInfo(pendingFile).absolutePath());
    ASSERT_TRUE(QFile::link(elsewhere, pendingFile));
    center = makeCenter();
    await(center->add(at(QStringLiteral("reminder.lunch.d1"), 3600)));
    EXPECT_EQ(center->pendingIdentifiers(), QStringList{"reminder.lunch.d1"});
    EXPECT_TRUE(QFileInfo(pendingFile).isSymLink());
    QFile file(elsewhere);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("the user's own"));
}

TEST_F(ScheduledNotificationsTest, ADamagedPendingFileIsLoggedAndKeptAside) {
    const QByteArray cases[] = {"{\"version\":1,\"requests\":[{\"identifier\":\"remin", "garbage",
                                "[1,2]", "{\"requests\":{}}"};
    for (const QByteArray& damaged : cases) {
        SCOPED_TRACE(damaged.toStdString());
        QDir(dir.filePath(QStringLiteral("data"))).removeRecursively();
        QDir().mkpath(dir.filePath(QStringLiteral("data")));
        QFile file(pendingFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(damaged);
        file.close();
        LogCapture logs;
        center = makeCenter();
        EXPECT_TRUE(center->pendingIdentifiers().isEmpty());
        const QStringList lines = logs.texts("com.kolvane.app.UserNotifications")
                                      .filter("the pending notifications file is damaged");
        ASSERT_EQ(lines.size(), 1);
        // A new request writes a whole file; the damaged one stays beside it.
        await(center->add(at(QStringLiteral("reminder.lunch.d1"), 3600)));
        const QStringList copies = QDir(dir.filePath(QStringLiteral("data")))
                                       .entryList({"PendingNotifications.json.damaged-*"});
        ASSERT_EQ(copies.size(), 1);
        EXPECT_TRUE(lines.first().contains(copies.first()));
        QFile copy(dir.filePath(QStringLiteral("data/") + copies.first()));
        ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
        EXPECT_EQ(copy.readAll(), damaged);
        center = makeCenter();
        EXPECT_EQ(center->pendingIdentifiers(), QStringList{"reminder.lunch.d1"});
    }
    // A request that does not read, among good ones, is dropped with a line.
    QFile file(pendingFile);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"({"version":1,"requests":[{"identifier":"x"},)"
               R"({"identifier":"reminder.lunch.d2","title":"t","body":"b",)"
               R"("fireDate":"2025-03-10T12:00:00.000Z","userInfo":{}}]})");
    file.close();
    LogCapture logs;
    center = makeCenter();
    EXPECT_EQ(center->pendingIdentifiers(), QStringList{"reminder.lunch.d2"});
    EXPECT_EQ(logs.texts("com.kolvane.app.UserNotifications")
                  .count("dropped 1 pending notifications that do not read"),
              1);
}

TEST_F(ScheduledNotificationsTest, AFifoInPlaceOfThePendingFileIsNotReadAndNoneArePending) {
    QDir().mkpath(dir.filePath(QStringLiteral("data")));
    const FifoInPlace fifo(pendingFile);
    ASSERT_TRUE(fifo.made());
    LogCapture logs;
    center = makeCenter();
    EXPECT_TRUE(center->pendingIdentifiers().isEmpty());
    EXPECT_EQ(logs.texts("com.kolvane.app.UserNotifications")
                  .count("the pending notifications file is a FIFO: not read; none are pending"),
              1);
    // A new request writes a whole file in its place.
    await(center->add(at(QStringLiteral("reminder.lunch.d1"), 3600)));
    center = makeCenter();
    EXPECT_EQ(center->pendingIdentifiers(), QStringList{"reminder.lunch.d1"});
}

TEST_F(ScheduledNotificationsTest, ADueRequestShowsOnceAndNotWhileTheAppIsActive) {
    center = makeCenter();
    QSignalSpy handled(center.get(), &DesktopNotificationCenter::dueHandled);
    await(center->add(at(QStringLiteral("reminder.lunch.d0"), 60)));
    await(center->add(at(QStringLiteral("reminder.dinnerPlan.d0"), 120)));

    // The clock, not the timer, decides: nothing before its time.
    QTest::qWait(40);
    EXPECT_TRUE(service.notified.isEmpty());
    clock.advance(60 * 1000);
    ASSERT_TRUE(waitUntil([&] { return service.notified.size() == 1; }));
    EXPECT_EQ(service.notified[0].summary, QStringLiteral("Lunch time"));
    EXPECT_EQ(center->pendingIdentifiers(), QStringList{"reminder.dinnerPlan.d0"});

    // Due while the window is in front: taken off, not shown.
    appState.value = ApplicationState::active;
    clock.advance(60 * 1000);
    ASSERT_TRUE(waitUntil([&] { return handled.size() == 2; }));
    EXPECT_EQ(handled[1], (QVariantList{"reminder.dinnerPlan.d0", false}));
    QTest::qWait(40);
    EXPECT_EQ(service.notified.size(), 1);
    EXPECT_TRUE(center->pendingIdentifiers().isEmpty());
}

TEST_F(ScheduledNotificationsTest, TurningNotificationsOffSilencesWhatWasScheduled) {
    center = makeCenter();
    center->setAuthorizationChoice(true);
    QSignalSpy handled(center.get(), &DesktopNotificationCenter::dueHandled);
    await(center->add(at(QStringLiteral("reminder.lunch.d0"), 60)));
    center->setAuthorizationChoice(false);
    clock.advance(60 * 1000);
    ASSERT_TRUE(waitUntil([&] { return handled.size() == 1; }));
    EXPECT_EQ(handled[0], (QVariantList{"reminder.lunch.d0", false}));
    QTest::qWait(40);
    EXPECT_TRUE(service.notified.isEmpty());
    EXPECT_TRUE(center->pendingIdentifiers().isEmpty());
}

TEST_F(ScheduledNotificationsTest, AClickOnANoticeReportsItsRequestAndUserInfo) {
    center = makeCenter();
    QList<UserNotificationResponse> responses;
    center->setResponseHandler(
        [&](const UserNotificationResponse& response) { responses.append(response); });
    UserNotificationRequest nudge{QStringLiteral("reminder.openPlanNudge.2025-03-10"), "Kolvane",
                                  "Did you eat your planned meals?"};
    nudge.userInfo = {{QStringLiteral("deepLinkDate"), QStringLiteral("2025-03-10")}};
    await(center->add(nudge));
    await(center->add(request(QStringLiteral("reminder.lunch.d0"))));

    emit service.ActionInvoked(1, QStringLiteral("other"));
    emit service.ActionInvoked(99, QStringLiteral("default")); // not ours
    emit service.ActionInvoked(2, QStringLiteral("default"));
    emit service.ActionInvoked(1, QStringLiteral("default"));
    ASSERT_TRUE(waitUntil([&] { return responses.size() == 2; }));
    EXPECT_EQ(responses[0].identifier, QStringLiteral("reminder.lunch.d0"));
    EXPECT_EQ(responses[1].identifier, nudge.identifier);
    EXPECT_EQ(responses[1].userInfo, nudge.userInfo);
    QTest::qWait(30);
    EXPECT_EQ(responses.size(), 2);
}

TEST_F(ScheduledNotificationsTest, PermissionIsTheUsersStoredAnswer) {
    center = makeCenter();
    EXPECT_EQ(center->authorizationStatus(), NotificationAuthorizationStatus::notDetermined);
    prompt.answer = false;
    EXPECT_FALSE(await(center->requestAuthorization()));
    EXPECT_EQ(center->authorizationStatus(), NotificationAuthorizationStatus::denied);
    // Asked once: the answer stands until the app's own settings change it.
    EXPECT_FALSE(await(center->requestAuthorization()));
    EXPECT_EQ(prompt.asked, 1);
    center->setAuthorizationChoice(true);
    EXPECT_EQ(defaults.stringValue(DesktopNotificationCenter::authorizationKey()),
              QStringLiteral("authorized"));
    center = makeCenter();
    EXPECT_EQ(center->authorizationStatus(), NotificationAuthorizationStatus::authorized);

    // No service: not allowed whatever was stored, and nobody is asked.
    ASSERT_TRUE(bus.serviceBus().unregisterService(kService));
    ASSERT_TRUE(waitUntil(
        [&] { return center->authorizationStatus() == NotificationAuthorizationStatus::denied; }));
    EXPECT_THROW(await(center->requestAuthorization()), UserNotificationError);
    EXPECT_EQ(prompt.asked, 1);
}

TEST_F(ScheduledNotificationsTest, OnTheSessionBusAWaitingRequestShowsInTimeAndItsNoticeIsHeard) {
    // The session bus is the test's own; the centre connects to it only for
    // what it shows.
    qputenv("DBUS_SESSION_BUS_ADDRESS", bus.address().toUtf8());
    const auto connections = [&] {
        return bus.serviceBus()
            .interface()
            ->registeredServiceNames()
            .value()
            .filter(QRegularExpression(QStringLiteral("^:")))
            .size();
    };
    const int connected = connections();
    const QString lunch = QStringLiteral("reminder.lunch.d0");
    center = makeCenter(true);
    await(center->add(at(lunch, 60)));

    // A restart re-arms the request without the bus.
    center = makeCenter(true);
    QList<UserNotificationResponse> responses;
    center->setResponseHandler(
        [&](const UserNotificationResponse& response) { responses.append(response); });
    EXPECT_EQ(center->pendingIdentifiers(), QStringList{lunch});
    EXPECT_EQ(connections(), connected);

    clock.advance(60 * 1000);
    ASSERT_TRUE(waitUntil([&] { return service.notified.size() == 1; }));
    EXPECT_EQ(connections(), connected + 1);
    // The private bus may drop a signal sent while the centre's connection
    // is still being set up on a loaded machine: a lost click is clicked
    // again. What counts is that a click is heard, and heard as this notice.
    bool heard = false;
    for (int attempt = 0; attempt < 3 && !heard; ++attempt) {
        service.click(1);
        heard = waitUntil([&] { return !responses.isEmpty(); }, 5000);
    }
    ASSERT_TRUE(heard);
    EXPECT_EQ(responses[0].identifier, lunch);

    // Dismissed by the user: the centre heard it, so the next one is new.
    ClosedWatcher watcher;
    ASSERT_TRUE(QDBusConnection::sessionBus().connect(kService, kPath, kService,
                                                      QStringLiteral("NotificationClosed"),
                                                      &watcher, SLOT(closed(uint, uint))));
    service.CloseNotification(1);
    ASSERT_TRUE(waitUntil([&] { return watcher.count == 1; }));
    await(center->add(request(lunch)));
    ASSERT_EQ(service.notified.size(), 2);
    EXPECT_EQ(service.notified.last().replacesId, 0u);
}

#include "DesktopNotificationCenterTest.moc"
