/*
 * Pins down how a guest session is minted, reused and cleared across two places: ids and expiry in
 * the user defaults, the token in the session file. Minting asks the backend and writes both;
 * ensuring a session mints only when the saved one cannot be used; clearing removes the ids and a
 * guest's file. A store picks up saved ids when it is built, so tests that prepare a saved session
 * fill the defaults first and then build their own store. The device id lies outside this cycle
 * and survives it.
 */
#include "auth/GuestSessionStore.h"

#include "auth/AuthWorld.h"
#include "net/APIError.h"
#include "platform/FileSystemError.h"
#include "support/Await.h"
#include "support/LogCapture.h"
#include "support/QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

const QString kGuestLog = QStringLiteral("com.kolvane.app.GuestSession");

// The minted id is g-1 while prepared sessions use g-0, so a test can tell a new session from a
// reused one. The expiry can be replaced to make an answer that does not decode.
FakeBackend::Response mintAnswer(const std::string& expiresAt = "2099-01-01T00:00:00.250Z") {
    return FakeBackend::Response::json(200, R"({"sessionId":"g-1","bearerToken":"guest-tok",)"
                                            R"("expiresAt":")" +
                                                expiresAt + "\"}");
}

// The last field marks the payload as a guest's. An empty token can be passed to make a file that
// exists but is of no use.
SessionPayload guestSession(const QString& token = QStringLiteral("guest-tok")) {
    return {token, QStringLiteral("guest:g-0"), {}, {}, true};
}

} // namespace

TEST(GuestSessionStoreTest, TheDeviceIdIsMadeOnceAndOutlivesEverything) {
    AuthWorld world;
    const QString id = world.guest.deviceId();
    // The pattern takes upper-case hex digits only, in groups of 8, 4, 4, 4 and 12.
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-"
                                          "[0-9A-F]{12}$"))
            .match(id)
            .hasMatch())
        << id.toStdString();
    EXPECT_EQ(world.defaults.stringValue(GuestSessionStore::deviceIdKey), id);

    // A user's sign-in, the sign-out and the clearing of the guest session are the events that
    // might take the id with them.
    world.keychain.save({QStringLiteral("tok"), QStringLiteral("u1"), {}, {}, {}});
    await(world.auth.bootstrap());
    await(world.auth.signOut());
    await(world.guest.clear());
    // A second store over the same defaults has to read the id, not make another.
    GuestSessionStore again(&world.api, &world.keychain, &world.defaults);
    EXPECT_EQ(again.deviceId(), id);

    // An empty stored id is no id.
    world.defaults.setString(GuestSessionStore::deviceIdKey, QString());
    GuestSessionStore fresh(&world.api, &world.keychain, &world.defaults);
    EXPECT_FALSE(fresh.deviceId().isEmpty());
    EXPECT_NE(fresh.deviceId(), id);
    // The new id is written back over the empty value, so the next store will find it.
    EXPECT_EQ(world.defaults.stringValue(GuestSessionStore::deviceIdKey), fresh.deviceId());
}

TEST(GuestSessionStoreTest, AMintStoresTheGuestSessionAndItsIds) {
    AuthWorld world;
    world.backend.on("POST", "/api/auth/guest-session", mintAnswer());
    LogCapture log;

    await(world.guest.mint(QStringLiteral("de_DE")));

    ASSERT_EQ(world.backend.requestCount(), 1u);
    const auto request = world.backend.requests()[0];
    // Objects are compared instead of bytes, so key order does not matter, but an extra or missing
    // key still fails.
    EXPECT_EQ(QJsonDocument::fromJson(request.bodyBytes()).object(),
              (QJsonObject{{"deviceId", world.guest.deviceId()}, {"locale", "de_DE"}}));
    EXPECT_FALSE(request.hasHeader("authorization"));

    // The quarter of a second has to survive parsing as well as the way through the defaults.
    const QDateTime expiry =
        QDateTime::fromString(QStringLiteral("2099-01-01T00:00:00.250Z"), Qt::ISODateWithMs);
    EXPECT_EQ(world.guest.sessionId(), QStringLiteral("g-1"));
    EXPECT_EQ(world.guest.expiresAt(), expiry);
    EXPECT_EQ(world.defaults.stringValue(GuestSessionStore::sessionIdKey), QStringLiteral("g-1"));
    EXPECT_EQ(world.defaults.dateValue(GuestSessionStore::expiresAtKey), expiry);
    // The user id is the session id behind the prefix "guest:". The two payload fields a guest
    // leaves empty are not written at all.
    EXPECT_EQ(world.storedSession(),
              (QJsonObject{{"token", "guest-tok"}, {"userId", "guest:g-1"}, {"isGuest", true}}));

    // The locale is logged as it is, the session id only as a hash.
    const QStringList lines = log.texts(kGuestLog);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], QStringLiteral("minting guest session locale=de_DE"));
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("guest session minted sessionId=<mask.hash: ")));
    EXPECT_FALSE(lines[1].contains(QStringLiteral("g-1")));
}

TEST(GuestSessionStoreTest, AFailedMintStoresNothing) {
    struct Case {
        const char* name;
        FakeBackend::Response answer;
        APIError::Case error;
    };
    // The second case is a 200 whose expiry has neither the T nor a time zone: it must fail as a
    // decoding error and store nothing, although the request itself succeeded.
    const QList<Case> cases = {
        {"server", FakeBackend::Response::json(500, "{}"), APIError::Case::server},
        {"no zone", mintAnswer("2099-01-01 00:00:00"), APIError::Case::decoding},
        {"rate limited", FakeBackend::Response::json(429, R"({"error":"rate_limited"})"),
         APIError::Case::rateLimited},
    };
    for (const Case& entry : cases) {
        AuthWorld world;
        // A user's session is in place beforehand. It is no guest session, so ensureSession goes
        // on to mint, and the failure must leave that file untouched.
        world.keychain.save({QStringLiteral("tok"), QStringLiteral("u1"), {}, {}, {}});
        world.backend.on("POST", "/api/auth/guest-session", entry.answer);
        try {
            await(world.guest.ensureSession(QStringLiteral("en_US")));
            // This records a failure without leaving the test, so the checks on the stored state
            // still run.
            ADD_FAILURE() << entry.name << ": no failure";
        } catch (const APIError& error) {
            EXPECT_EQ(error.kind(), entry.error) << entry.name;
        }
        EXPECT_EQ(world.guest.sessionId(), std::nullopt) << entry.name;
        EXPECT_FALSE(world.defaults.contains(GuestSessionStore::sessionIdKey)) << entry.name;
        EXPECT_EQ(world.storedSession().value("userId"), QStringLiteral("u1")) << entry.name;
    }

    AuthWorld offline;
    const auto unreachable = offline.unreachableClient();
    GuestSessionStore guest(unreachable.get(), &offline.keychain, &offline.defaults);
    try {
        await(guest.mint(QStringLiteral("en_US")));
        ADD_FAILURE() << "transport: no failure";
    } catch (const APIError& error) {
        EXPECT_EQ(error.kind(), APIError::Case::transport);
    }
    EXPECT_EQ(guest.sessionId(), std::nullopt);
}

TEST(GuestSessionStoreTest, ASessionFileThatCannotBeWrittenFailsTheMintAfterTheIdsAreKept) {
    AuthWorld world;
    world.backend.on("POST", "/api/auth/guest-session", mintAnswer());
    // Creating a folder below the session path turns the path itself into a non-empty directory,
    // which no file can take the place of.
    ASSERT_TRUE(QDir().mkpath(world.sessionPath() + QStringLiteral("/blocked")));
    // The ids are kept before the file is written, so they remain although the mint throws. They
    // do not make a usable session alone: the "no file" case below mints again.
    EXPECT_THROW(await(world.guest.mint(QStringLiteral("en_US"))), FileSystemError);
    EXPECT_EQ(world.guest.sessionId(), QStringLiteral("g-1"));
    EXPECT_EQ(world.defaults.stringValue(GuestSessionStore::sessionIdKey), QStringLiteral("g-1"));
}

TEST(GuestSessionStoreTest, ASessionIsReusedOnlyWithMoreThanThirtySecondsLeft) {
    struct Case {
        const char* name;
        qint64 secondsLeft;
        std::optional<SessionPayload> file;
        bool mints;
    };
    const SessionPayload user{QStringLiteral("tok"), QStringLiteral("u1"), {}, {}, {}};
    // The first three cases vary the time, the others the file with ample time left. Expiry is set
    // from the real clock, so "30 s left" is slightly less when the store looks, while 45 s leaves
    // room for a slow run.
    const QList<Case> cases = {
        {"45 s left", 45, guestSession(), false},
        {"30 s left", 30, guestSession(), true},
        {"expired", -5, guestSession(), true},
        {"no file", 600, std::nullopt, true},
        {"a user's file", 600, user, true},
        {"an empty token", 600, guestSession(QString()), true},
    };
    for (const Case& entry : cases) {
        AuthWorld world;
        // Registered for the reuse case as well, so that an unwanted mint shows up as a request
        // count of 1.
        world.backend.on("POST", "/api/auth/guest-session", mintAnswer());
        world.defaults.setString(GuestSessionStore::sessionIdKey, QStringLiteral("g-0"));
        world.defaults.setDate(GuestSessionStore::expiresAtKey,
                               QDateTime::currentDateTimeUtc().addSecs(entry.secondsLeft));
        if (entry.file)
            world.keychain.save(*entry.file);
        // world.guest was built before the defaults were filled, so a new store is needed to start
        // out with g-0.
        GuestSessionStore guest(&world.api, &world.keychain, &world.defaults);
        ASSERT_EQ(guest.sessionId(), QStringLiteral("g-0"));
        LogCapture log;

        await(guest.ensureSession(QStringLiteral("en_US")));

        EXPECT_EQ(world.backend.requestCount(), entry.mints ? 1u : 0u) << entry.name;
        EXPECT_EQ(guest.sessionId(), entry.mints ? QStringLiteral("g-1") : QStringLiteral("g-0"))
            << entry.name;
        if (!entry.mints) {
            EXPECT_TRUE(log.texts(kGuestLog).first().startsWith(
                QStringLiteral("reusing existing guest session expires=")));
        }
    }
}

TEST(GuestSessionStoreTest, ClearForgetsTheIdsAndOnlyAGuestsSessionFile) {
    struct Case {
        const char* name;
        std::optional<SessionPayload> file;
        bool fileRemains;
    };
    // A user's file must stay, since removing it would drop that user's token. With no file at
    // all, clearing must neither fail nor create one.
    const QList<Case> cases = {
        {"guest file", guestSession(), false},
        {"user file", SessionPayload{QStringLiteral("tok"), QStringLiteral("u1"), {}, {}, {}},
         true},
        {"no file", std::nullopt, false},
    };
    for (const Case& entry : cases) {
        AuthWorld world;
        world.defaults.setString(GuestSessionStore::sessionIdKey, QStringLiteral("g-0"));
        world.defaults.setDate(GuestSessionStore::expiresAtKey, QDateTime::currentDateTimeUtc());
        if (entry.file)
            world.keychain.save(*entry.file);
        GuestSessionStore guest(&world.api, &world.keychain, &world.defaults);
        // Read before the clear, so that the id kept in the defaults can be compared with it
        // afterwards.
        const QString deviceId = guest.deviceId();
        LogCapture log;

        await(guest.clear());

        EXPECT_EQ(guest.sessionId(), std::nullopt) << entry.name;
        EXPECT_EQ(guest.expiresAt(), std::nullopt) << entry.name;
        EXPECT_FALSE(world.defaults.contains(GuestSessionStore::sessionIdKey)) << entry.name;
        EXPECT_FALSE(world.defaults.contains(GuestSessionStore::expiresAtKey)) << entry.name;
        EXPECT_EQ(world.defaults.stringValue(GuestSessionStore::deviceIdKey), deviceId);
        EXPECT_EQ(QFile::exists(world.sessionPath()), entry.fileRemains) << entry.name;
        // One line is logged in each case, even when there was no file to remove.
        EXPECT_EQ(log.texts(kGuestLog), QStringList{"guest session cleared"}) << entry.name;
    }
}
