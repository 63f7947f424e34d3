// The stand-in's guest sessions: a setting that makes them busy, and a guest
// whose day starts empty.

#include "BackendCallsTest.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

namespace {

class GuestSessionRoutesTest : public BackendCallsTest {};

TEST_F(GuestSessionRoutesTest, TheBusySettingRefusesGuestSessionsAsRateLimited) {
    const QString path = QDir(backend.dataDir()).filePath(QStringLiteral("settings.json"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QJsonObject settings = QJsonDocument::fromJson(file.readAll()).object();
    file.close();
    EXPECT_FALSE(settings.value(QStringLiteral("guestSessionRateLimited")).toBool(true));
    settings.insert(QStringLiteral("guestSessionRateLimited"), true);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(QJsonDocument(settings).toJson());
    file.close();
    backend.restart();

    const Answer busy = call("POST", "/api/auth/guest-session", {{"deviceId", "D1"}});
    EXPECT_EQ(busy.status, 429);
    EXPECT_EQ(busy.json.value(QStringLiteral("error")).toString(), QStringLiteral("rate_limited"));
    // Users still sign in.
    EXPECT_FALSE(signIn("ada@example.com").empty());
}

TEST_F(GuestSessionRoutesTest, AGuestsDayAndChatStartEmpty) {
    const std::string guest =
        call("POST", "/api/auth/guest-session", {{"deviceId", "D1"}, {"locale", "en_GB"}})
            .json.value(QStringLiteral("bearerToken"))
            .toString()
            .toStdString();
    ASSERT_FALSE(guest.empty());
    const Answer threads = call("GET", "/api/chat/threads", {}, guest);
    EXPECT_EQ(threads.status, 200);
    EXPECT_TRUE(threads.json.value(QStringLiteral("threads")).toArray().isEmpty());
}

} // namespace
