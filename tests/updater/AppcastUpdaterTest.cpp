#include "AppcastUpdater.h"

#include "platform/URLOpener.h"
#include "support/Await.h"
#include "support/FakeBackend.h"

#include <QNetworkProxy>
#include <QTimer>

#include <gtest/gtest.h>

#include <optional>
#include <string>

// The updater's own reading of a feed against servers on loopback: every
// hop of a redirect is held to the rule of the first address, and a whole
// check has a deadline.

namespace {

class RecordingOpener : public URLOpener {
public:
    bool open(const QUrl& url) override {
        opened.append(url);
        return true;
    }
    QList<QUrl> opened;
};

const std::string kNewerFeed = R"(<?xml version="1.0"?><rss><channel><item>
<title>Kolvane 9.0</title><link>https://kolvane.app/releases/9.0</link>
<version>9.0</version></item></channel></rss>)";

struct Check {
    RecordingOpener opener;
    std::optional<UpdateCheckResult> result;
    UpdaterBridging::Host host{QStringLiteral("1.0"), &opener,
                               [this](const UpdateCheckResult& r) { result = r; }};

    UpdateCheckResult
    run(const QString& feed,
        std::chrono::milliseconds deadline = AppcastUpdater::defaultCheckDeadline) {
        AppcastUpdater updater(&host, [feed] { return std::optional<QString>(feed); });
        updater.setCheckDeadline(deadline);
        updater.checkForUpdates();
        EXPECT_TRUE(waitUntil([&] { return result.has_value(); }, 8000));
        return result.value_or(UpdateCheckResult{});
    }
};

} // namespace

TEST(AppcastUpdaterTest, EveryRedirectHopMustBeAnAddressTheUpdaterMayRead) {
    // The test's server also stands in as the HTTP proxy of the process, so
    // that a hop to an address off this machine still reaches only loopback;
    // it serves a newer release there, which must never be read.
    FakeBackend server;
    const QNetworkProxy before = QNetworkProxy::applicationProxy();
    QNetworkProxy::setApplicationProxy(
        QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), server.port()));
    const std::string elsewhere = "http://updates.example.com/appcast.xml";
    const std::string origin = server.baseUrl().toString().toStdString();
    FakeBackend::Response moved{302, {{"Location", elsewhere}}, ""};
    FakeBackend::Response movedToLoopback{302, {{"Location", origin + "/appcast.xml"}}, ""};
    for (const std::string& prefix : {std::string(), origin}) { // direct or through the proxy
        server.on("GET", prefix + "/feed", moved);
        server.on("GET", prefix + "/loopback-feed", movedToLoopback);
        server.on("GET", prefix + "/appcast.xml", FakeBackend::Response{200, {}, kNewerFeed});
    }
    server.on("GET", elsewhere, FakeBackend::Response{200, {}, kNewerFeed});

    Check offLoopback;
    const UpdateCheckResult refused = offLoopback.run(QString::fromStdString(origin + "/feed"));
    EXPECT_EQ(refused.outcome, UpdateCheckResult::Outcome::failed);
    EXPECT_TRUE(refused.detail.contains(QStringLiteral("redirected")))
        << refused.detail.toStdString();
    EXPECT_TRUE(offLoopback.opener.opened.isEmpty());
    for (const FakeBackend::Request& request : server.requests())
        EXPECT_EQ(request.header("host").find("example.com"), std::string::npos)
            << "the hop off this machine was followed: " << request.target;

    // A hop that keeps to the rule is followed.
    Check onLoopback;
    const UpdateCheckResult followed =
        onLoopback.run(QString::fromStdString(origin + "/loopback-feed"));
    EXPECT_EQ(followed.outcome, UpdateCheckResult::Outcome::updateAvailable)
        << followed.detail.toStdString();
    EXPECT_EQ(onLoopback.opener.opened,
              QList<QUrl>{QUrl(QStringLiteral("https://kolvane.app/releases/9.0"))});
    QNetworkProxy::setApplicationProxy(before);
}

TEST(AppcastUpdaterTest, AFeedThatTricklesInEndsAtTheCheckDeadline) {
    FakeBackend server;
    FakeBackend::Stream body = server.onStream("GET", "/feed", 200, {{"Content-Type", "text/xml"}});
    // A byte now and then: never silent long enough for the transfer time-out.
    QTimer trickle;
    QObject::connect(&trickle, &QTimer::timeout, [&body] { body.write(" "); });
    trickle.start(50);
    Check check;
    const UpdateCheckResult result = check.run(
        server.baseUrl().toString() + QStringLiteral("/feed"), std::chrono::milliseconds(400));
    trickle.stop();
    body.finish();
    EXPECT_EQ(result.outcome, UpdateCheckResult::Outcome::failed);
    EXPECT_TRUE(result.detail.contains(QStringLiteral("took longer")))
        << result.detail.toStdString();
    EXPECT_TRUE(check.opener.opened.isEmpty());
}

TEST(AppcastUpdaterTest, ADownloadPageWithUserInfoIsNeverOpened) {
    FakeBackend server;
    const std::string feed = R"(<?xml version="1.0"?><rss><channel><item>
<title>Kolvane 9.0</title><link>https://kolvane.app@evil.example/x</link>
<version>9.0</version></item></channel></rss>)";
    server.on("GET", "/appcast.xml", FakeBackend::Response{200, {}, feed});
    Check check;
    const UpdateCheckResult result =
        check.run(server.baseUrl().toString() + QStringLiteral("/appcast.xml"));
    EXPECT_TRUE(check.opener.opened.isEmpty());
    EXPECT_FALSE(result.downloadPageOpened);
    // Nor is a feed address with user info read.
    Check userInfoFeed;
    const UpdateCheckResult refused = userInfoFeed.run(
        QStringLiteral("http://kolvane.app@127.0.0.1:%1/appcast.xml").arg(server.port()));
    EXPECT_EQ(refused.outcome, UpdateCheckResult::Outcome::failed);
    EXPECT_EQ(server.requestCount(), 1u);
}
