/*
 * Drives the analytics client, the crash reporter and the snapshot encoder end to end, with a
 * local fake server standing in for the collector. Each client test builds a world, stores
 * settings in it, then creates and configures a client, since settings are read at configure time.
 * Captured events queue up and leave as one JSON post, which the test reads back from the fake
 * server. Crash tests share a report file path with the client: a dying child writes it, and a
 * configured client sends and removes it.
 */
#include "platform/AnalyticsClient.h"

#include "platform/Clock.h"
#include "platform/CrashReporter.h"
#include "platform/ReplaySnapshotEncoder.h"
#include "platform/UserDefaults.h"
#include "support/AppDataSandbox.h"
#include "support/Await.h"
#include "support/FakeBackend.h"
#include "support/LogCapture.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QPainter>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Log category that the tests filter captured lines by.
const QString kCategory = QStringLiteral("com.kolvane.app.Analytics");

// Everything a client needs for one test. Members are initialised in declaration order, so the
// sandbox must stay above the settings and the crash path, which both ask it for a path.
struct AnalyticsWorld {
    AppDataSandbox sandbox;
    FakeBackend collector;
    QNetworkAccessManager network;
    UserDefaults defaults{sandbox.path(QStringLiteral("defaults.cbor"))};
    QString crashPath = sandbox.path(QStringLiteral("crash-report.pb"));
    ManualClock clock{QDateTime(QDate(2026, 3, 10), QTime(12, 0, 0, 250), Qt::UTC)};

    // The client gets pointers to this world's settings and network manager, so it must be
    // destroyed before the world. Tests get that by declaring the world first. Calling this again
    // on the same world acts as a new launch over the same settings and crash file.
    std::unique_ptr<AnalyticsClient> client() {
        return std::make_unique<AnalyticsClient>(&defaults, &network, crashPath, clock);
    }
    // Stores both settings a client needs and makes the collector answer 200. A test that wants
    // another answer registers it after this call, or this one would replace it.
    void configureSettings(const QString& key = QStringLiteral("phc_test")) {
        defaults.setString(AnalyticsClient::projectKeySetting, key);
        defaults.setString(AnalyticsClient::hostSetting, collector.baseUrl().toString());
        collector.on("POST", "/batch/", FakeBackend::Response::json(200, R"({"status":1})"));
    }
    // The events of the n-th batch the collector received (0-based).
    QJsonObject batch(std::size_t n) const {
        // Wait until the request count exceeds n before calling this, because requests arrive
        // through the event loop.
        return QJsonDocument::fromJson(collector.requests().at(n).bodyBytes()).object();
    }
};

// The third queued event triggers a send. The 60 second interval is far longer than the waits in
// these tests, so the timer does not add a request of its own.
AnalyticsClient::Configuration smallBatches() {
    AnalyticsClient::Configuration tuning;
    tuning.flushAt = 3;
    tuning.flushIntervalMs = 60000;
    return tuning;
}

TEST(AnalyticsClientTest, StaysOffWithoutSettingsAndDropsEverything) {
    AnalyticsWorld world;
    LogCapture log;
    auto client = world.client();
    client->configure(smallBatches());
    EXPECT_FALSE(client->configuration().has_value());
    // The missing settings are reported once, as a critical line.
    ASSERT_EQ(log.lines(kCategory).size(), 1);
    EXPECT_EQ(log.lines(kCategory).front().type, QtCriticalMsg);
    // Five events are more than the batch size of three, so a client that was on would have tried
    // to send.
    for (int i = 0; i < 5; ++i)
        client->capture(QStringLiteral("card_action"), {});
    client->identify(QStringLiteral("u1"), std::nullopt, std::nullopt);
    client->flush();
    EXPECT_EQ(client->queuedCount(), 0);
    // Settings that appear later count only from the next launch.
    world.configureSettings();
    // Cleared so that the check below sees only what the second configure call logs.
    log.clear();
    client->configure();
    EXPECT_FALSE(client->configuration().has_value());
    EXPECT_TRUE(log.lines(kCategory).isEmpty());
    // Runs the event loop for a moment, so a request sent by mistake would have time to reach the
    // collector.
    QTest::qWait(50);
    EXPECT_EQ(world.collector.requestCount(), 0u);
}

TEST(AnalyticsClientTest, ReadsOnlyATextKeyAndAnHttpsOrLoopbackHost) {
    struct Case {
        const char* name;
        // A raw CBOR value rather than a string, so the table can store a key of the wrong type.
        // An empty optional leaves the setting unset.
        std::optional<QCborValue> key;
        std::optional<QString> host;
        bool configured;
    };
    const Case cases[] = {
        {"no key", std::nullopt, QStringLiteral("https://eu.example.com"), false},
        {"empty key", QCborValue(QString()), QStringLiteral("https://eu.example.com"), false},
        {"number key", QCborValue(42), QStringLiteral("https://eu.example.com"), false},
        {"spaces key", QCborValue(QStringLiteral("   ")), QStringLiteral("https://eu.example.com"),
         true},
        {"no host", QCborValue(QStringLiteral("k")), std::nullopt, false},
        {"plain http host", QCborValue(QStringLiteral("k")),
         QStringLiteral("http://eu.example.com"), false},
        {"loopback http host", QCborValue(QStringLiteral("k")),
         QStringLiteral("http://127.0.0.1:9"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AnalyticsWorld world;
        if (c.key)
            world.defaults.setValue(AnalyticsClient::projectKeySetting, *c.key);
        if (c.host)
            world.defaults.setString(AnalyticsClient::hostSetting, *c.host);
        auto client = world.client();
        client->configure();
        ASSERT_EQ(client->configuration().has_value(), c.configured);
        if (c.configured) {
            EXPECT_EQ(client->configuration()->projectKey, c.key->toString());
            // Configuring without tuning leaves lifecycle events and session replay off.
            EXPECT_FALSE(client->configuration()->captureApplicationLifecycleEvents);
            EXPECT_FALSE(client->configuration()->sessionReplay);
        }
    }
}

TEST(AnalyticsClientTest, SendsEventsInBatchesOnceConfigured) {
    AnalyticsWorld world;
    world.configureSettings();
    auto client = world.client();
    client->configure(smallBatches());
    ASSERT_TRUE(client->configuration().has_value());

    // Identifying queues an event of its own, so it counts towards the batch: identify is 1,
    // signed_in is 2 and card_action is 3, which reaches the limit and sends.
    client->identify(QStringLiteral("u1"), QJsonObject{{"email", "ada@example.com"}}, std::nullopt);
    client->capture(QStringLiteral("signed_in"), {{"road", "password"}});
    EXPECT_EQ(world.collector.requestCount(), 0u);
    client->capture(QStringLiteral("card_action"), {{"kind", "keep"}});
    ASSERT_TRUE(waitUntil([&] { return world.collector.requestCount() == 1; }));

    const QJsonObject first = world.batch(0);
    EXPECT_EQ(first.value("api_key").toString(), QStringLiteral("phc_test"));
    const QJsonArray events = first.value("batch").toArray();
    ASSERT_EQ(events.size(), 3);
    EXPECT_EQ(events[0]["event"].toString(), QStringLiteral("$identify"));
    EXPECT_EQ(events[0]["properties"]["$set"]["email"].toString(),
              QStringLiteral("ada@example.com"));
    EXPECT_EQ(events[1]["event"].toString(), QStringLiteral("signed_in"));
    EXPECT_EQ(events[2]["properties"]["kind"].toString(), QStringLiteral("keep"));
    for (const QJsonValue& event : events) {
        // The identify event already carries the new id, as do the events captured after it.
        EXPECT_EQ(event["distinct_id"].toString(), QStringLiteral("u1"));
        // The time comes from the manual clock, set to 12:00:00.250, so this also shows that
        // milliseconds survive.
        EXPECT_EQ(event["timestamp"].toString(), QStringLiteral("2026-03-10T12:00:00.250Z"));
    }
    EXPECT_EQ(world.collector.requests().front().header("content-type"), "application/json");

    // After a reset the next events belong to a new anonymous id; a flush sends
    // a short batch at once.
    client->reset();
    client->capture(QStringLiteral("after_reset"), {});
    client->flush();
    ASSERT_TRUE(waitUntil([&] { return world.collector.requestCount() == 2; }));
    const QJsonArray second = world.batch(1).value("batch").toArray();
    ASSERT_EQ(second.size(), 1);
    EXPECT_NE(second[0]["distinct_id"].toString(), QStringLiteral("u1"));
}

TEST(AnalyticsClientTest, KeepsABatchThatFailedForTheNextFlush) {
    AnalyticsWorld world;
    world.configureSettings();
    // Replaces the 200 answer that the settings helper registered.
    world.collector.on("POST", "/batch/", FakeBackend::Response::json(503, "{}"));
    auto client = world.client();
    client->configure(smallBatches());
    // Connected before the flush, so the failure signal cannot be missed.
    QSignalSpy failed(client.get(), &AnalyticsClient::batchFailed);
    client->capture(QStringLiteral("one"), {});
    client->flush();
    ASSERT_TRUE(failed.wait(5000));
    EXPECT_EQ(client->queuedCount(), 1);

    world.collector.on("POST", "/batch/", FakeBackend::Response::json(200, "{}"));
    client->flush();
    ASSERT_TRUE(waitUntil([&] { return world.collector.requestCount() == 2; }));
    const QJsonArray resent = world.batch(1).value("batch").toArray();
    ASSERT_EQ(resent.size(), 1);
    EXPECT_EQ(resent[0]["event"].toString(), QStringLiteral("one"));
    // The collector counts a request before the client has handled the reply. The event leaves the
    // queue only after that, so this has to wait as well.
    ASSERT_TRUE(waitUntil([&] { return client->queuedCount() == 0; }));
}

// A 307 keeps the method and the body, so following it would post the project key to the second
// server. The client has to treat the redirect as a failed batch and keep the event.
TEST(AnalyticsClientTest, TheProjectKeyNeverFollowsARedirectToAnotherHost) {
    AnalyticsWorld world;
    world.configureSettings();
    FakeBackend elsewhere;
    // The second server would accept the post, so a followed redirect would show up in its request
    // count.
    elsewhere.on("POST", "/batch/", FakeBackend::Response::json(200, "{}"));
    world.collector.on(
        "POST", "/batch/",
        FakeBackend::Response{
            307, {{"Location", elsewhere.baseUrl().toString().toStdString() + "/batch/"}}, ""});
    auto client = world.client();
    client->configure(smallBatches());
    QSignalSpy failed(client.get(), &AnalyticsClient::batchFailed);
    client->capture(QStringLiteral("one"), {});
    client->flush();
    ASSERT_TRUE(failed.wait(5000));
    EXPECT_EQ(elsewhere.requestCount(), 0u);
    EXPECT_EQ(client->queuedCount(), 1);
    world.network.clearConnectionCache();
}

// --- Crash reports ----------------------------------------------------------------

TEST(CrashReporterTest, AFatalSignalLeavesAReportThatIsSentOnceAndDeleted) {
    AnalyticsWorld world;
    // The handler runs in a child process that dies of the signal.
    CrashReporter::install(world.crashPath, QStringLiteral("1.2.3"));
    // The child inherits the handler installed just above, so the crash happens there and the test
    // process lives on.
    const pid_t child = fork();
    if (child == 0) {
        raise(SIGABRT);
        // Reached only if the signal did not kill the child. The exit status then fails the signal
        // check below, and the child never goes on to run the parent's tests.
        _exit(0);
    }
    // Done in the parent before any assertion can return early, so the handler does not stay
    // installed for later tests.
    CrashReporter::uninstall();
    ASSERT_GT(child, 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // The handler must not swallow the signal: the child still has to die of SIGABRT after the
    // report is written.
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGABRT);

    ASSERT_TRUE(QFile::exists(world.crashPath));
    // Keeps only the group and other bits, which must all be clear: the report is for its owner
    // alone.
    EXPECT_EQ(QFile(world.crashPath).permissions() &
                  (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
              QFile::Permissions());
    const std::optional<CrashReport> report = CrashReporter::pending(world.crashPath);
    ASSERT_TRUE(report.has_value());
    EXPECT_EQ(report->signal, SIGABRT);
    EXPECT_EQ(report->signalName, QStringLiteral("SIGABRT"));
    EXPECT_EQ(report->appVersion, QStringLiteral("1.2.3"));
    // The report is stamped with the real time, not the world's manual clock, hence the tolerance
    // of a minute.
    EXPECT_LE(qAbs(report->timestamp.secsTo(QDateTime::currentDateTimeUtc())), 60);
    EXPECT_FALSE(report->frames.isEmpty());

    // Without analytics the report waits.
    {
        auto off = world.client();
        off->configure();
        EXPECT_TRUE(QFile::exists(world.crashPath));
    }
    // The next configured launch sends it and deletes it.
    world.configureSettings();
    {
        auto client = world.client();
        client->configure(smallBatches());
        // The file goes only after the report was sent, so once it is gone the request is already
        // counted. The single crash event also leaves without a flush and without waiting for a
        // batch of three.
        ASSERT_TRUE(waitUntil([&] { return !QFile::exists(world.crashPath); }));
        ASSERT_EQ(world.collector.requestCount(), 1u);
        const QJsonArray events = world.batch(0).value("batch").toArray();
        ASSERT_EQ(events.size(), 1);
        EXPECT_EQ(events[0]["event"].toString(), AnalyticsClient::crashEvent);
        EXPECT_EQ(events[0]["properties"]["signal_name"].toString(), QStringLiteral("SIGABRT"));
        EXPECT_EQ(events[0]["properties"]["app_version"].toString(), QStringLiteral("1.2.3"));
    }
    // The launch after that has nothing to send.
    auto later = world.client();
    later->configure(smallBatches());
    // Gives a second, unwanted report time to arrive before the count is checked again.
    QTest::qWait(100);
    EXPECT_EQ(world.collector.requestCount(), 1u);
}

TEST(CrashReporterTest, RoundTripsAndDropsAFileThatIsNoReport) {
    // The values are picked to show loss: the timestamp has 123 milliseconds, and the second frame
    // address does not fit in 32 bits.
    const CrashReport report{SIGSEGV,
                             QStringLiteral("SIGSEGV"),
                             QStringLiteral("0.1.0"),
                             QDateTime::fromMSecsSinceEpoch(1700000000123, Qt::UTC),
                             {0x401000, 0x7fffdeadbeef}};
    EXPECT_EQ(CrashReporter::decode(CrashReporter::encode(report)), report);

    AppDataSandbox sandbox;
    const QString path = sandbox.path(QStringLiteral("crash-report.pb"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("\xff\xff\xff garbage");
    file.close();
    // A file that cannot be decoded gives no report and is deleted, so it is not read again at the
    // next launch. The last check shows that a missing file gives the same empty result.
    EXPECT_EQ(CrashReporter::pending(path), std::nullopt);
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(CrashReporter::pending(path), std::nullopt);
}

// --- Replay snapshots ---------------------------------------------------------------

TEST(ReplaySnapshotEncoderTest, EncodesWebPThatDecodesToThePicture) {
    QImage picture(40, 24, QImage::Format_ARGB32);
    picture.fill(Qt::white);
    {
        // Scoped so that painting has ended before the picture is encoded.
        QPainter painter(&picture);
        painter.fillRect(0, 0, 20, 24, QColor(200, 30, 40));
        // Half-transparent blue over white blends to roughly (132, 187, 252), so the picture
        // itself stays opaque.
        painter.fillRect(20, 12, 20, 12, QColor(10, 120, 250, 128));
    }
    // A quality of -1 asks for lossless, which is why the decoded picture can be compared pixel
    // for pixel.
    const QByteArray lossless = ReplaySnapshotEncoder::encode(picture, -1);
    ASSERT_GE(lossless.size(), 12);
    EXPECT_TRUE(lossless.startsWith("RIFF"));
    // The container starts with RIFF and a four-byte size, so the format name sits at offset 8.
    // That is also why at least 12 bytes are required first.
    EXPECT_EQ(lossless.mid(8, 4), QByteArray("WEBP"));
    const QImage back = ReplaySnapshotEncoder::decode(lossless);
    ASSERT_EQ(back.size(), picture.size());
    // Image comparison depends on the pixel format, so the decoded picture is brought to the
    // original's format first.
    EXPECT_EQ(back.convertToFormat(QImage::Format_ARGB32), picture);

    const QByteArray lossy = ReplaySnapshotEncoder::encode(picture, 60);
    const QImage approx = ReplaySnapshotEncoder::decode(lossy);
    ASSERT_EQ(approx.size(), picture.size());
    // This pixel lies well inside the red half, which ends at x = 20, so the edge hardly affects
    // it. Lossy coding may shift a channel by up to 24, so red may be 176 to 224.
    const QColor red = approx.pixelColor(5, 5);
    EXPECT_NEAR(red.red(), 200, 24);
    EXPECT_NEAR(red.blue(), 40, 24);

    EXPECT_TRUE(ReplaySnapshotEncoder::encode(QImage()).isEmpty());
    EXPECT_TRUE(ReplaySnapshotEncoder::decode("not webp").isNull());
}

} // namespace
