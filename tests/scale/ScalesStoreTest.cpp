#include "ScaleWorld.h"
#include "cache/LocalCache.h"
#include "support/Await.h"
#include "support/LogCapture.h"

#include <QCborMap>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

const QString storeCategory = QStringLiteral("com.kolvane.app.ScalesStore");

UserScale scale(const QString& id, const QString& label) {
    return {id,           QStringLiteral("xiaomi_mibfs"),
            std::nullopt, QStringLiteral("Xiaomi Mi Body Composition Scale"),
            label,        {QStringLiteral("weight")},
            std::nullopt};
}

QStringList ids(const QList<UserScale>& scales) {
    QStringList ids;
    for (const UserScale& s : scales)
        ids << s.id;
    return ids;
}

std::string backendScale(const char* id, const char* label) {
    return std::string(R"({"id":")") + id + R"(","driverId":"xiaomi_mibfs","label":")" + label +
           R"(","capabilities":["weight"],"createdAt":"2026-03-04T07:00:00Z"})";
}

} // namespace

TEST(ScalesStoreTest, ALoadPutsTheBackendsScalesFirstAndKeepsLocalOnes) {
    ScaleWorld world;
    world.signIn();
    world.local().saveScales({scale(QStringLiteral("old"), QStringLiteral("Gone")),
                              scale(QStringLiteral("local-X"), QStringLiteral("Attic"))});
    world.build();
    EXPECT_EQ(ids(world.scales().scales()), (QStringList{"old", "local-X"}));
    world.backend.on("GET", "/api/scales",
                     FakeBackend::Response::json(200, "[" + backendScale("b2", "Bath") + "," +
                                                          backendScale("b1", "Hall") + "]"));
    world.backend.on("POST", "/api/scales", FakeBackend::Response::json(503, "{}"));
    await(world.scales().load());
    EXPECT_EQ(ids(world.scales().scales()), (QStringList{"b2", "b1", "local-X"}));
    EXPECT_EQ(world.local().loadScales(), world.scales().scales());

    // Offline: the stored list stays on screen, one error line, the sync tries.
    world.backend.on("GET", "/api/scales", FakeBackend::Response::json(500, "{}"));
    LogCapture logs;
    await(world.scales().load());
    EXPECT_EQ(ids(world.scales().scales()), (QStringList{"b2", "b1", "local-X"}));
    const QStringList lines = logs.texts(storeCategory);
    EXPECT_EQ(std::count_if(lines.cbegin(), lines.cend(),
                            [](const QString& l) { return l.startsWith("scales load failed: "); }),
              1);
}

TEST(ScalesStoreTest, CreatingFallsBackToALocalScaleOnEveryFailure) {
    struct Case {
        const char* what;
        std::function<void(ScaleWorld&)> setUp;
    };
    const Case cases[] = {
        {"transport",
         [](ScaleWorld& w) {
             w.api.setTransferTimeout(std::chrono::milliseconds(1));
             w.backend.on("POST", "/api/scales", [](const FakeBackend::Request&) {
                 std::this_thread::sleep_for(std::chrono::milliseconds(300));
                 return FakeBackend::Response::json(200, "{}");
             });
         }},
        {"401",
         [](ScaleWorld& w) {
             w.backend.on("POST", "/api/scales", FakeBackend::Response::json(401, "{}"));
         }},
        {"500",
         [](ScaleWorld& w) {
             w.backend.on("POST", "/api/scales", FakeBackend::Response::json(500, "{}"));
         }},
        {"bad body",
         [](ScaleWorld& w) {
             w.backend.on("POST", "/api/scales",
                          FakeBackend::Response::json(200, R"({"label":"no id"})"));
         }},
    };
    const XiaomiMibfsDriver driver;
    for (const Case& c : cases) {
        ScaleWorld world;
        world.signIn();
        c.setUp(world);
        LogCapture logs;
        const UserScale created = await(world.scales().createScale(driver, QStringLiteral("Hall")));
        EXPECT_TRUE(created.id.startsWith(QLatin1String("local-"))) << c.what;
        EXPECT_EQ(created.id.size(), 6 + 36) << c.what;
        EXPECT_EQ(created.id, created.id.left(6) + created.id.mid(6).toUpper()) << c.what;
        EXPECT_FALSE(created.brand) << c.what;
        EXPECT_FALSE(created.createdAt) << c.what;
        EXPECT_EQ(created.model, driver.displayName()) << c.what;
        EXPECT_EQ(created.capabilities, (QStringList{"weight", "body_composition"})) << c.what;
        EXPECT_EQ(world.local().loadScales(), QList<UserScale>{created}) << c.what;
        EXPECT_EQ(logs.texts(storeCategory).size(), 1) << c.what;
    }

    // Reachable: the backend's record, as returned, appended; no brand key sent.
    ScaleWorld world;
    world.signIn();
    world.backend.on("POST", "/api/scales",
                     FakeBackend::Response::json(200, backendScale("srv-9", "Hall")));
    const UserScale created = await(world.scales().createScale(driver, QStringLiteral("Hall")));
    EXPECT_EQ(created.id, QStringLiteral("srv-9"));
    EXPECT_EQ(created.createdAt, QStringLiteral("2026-03-04T07:00:00Z"));
    const QJsonObject body =
        QJsonDocument::fromJson(world.backend.requests().back().bodyBytes()).object();
    EXPECT_EQ(body.keys(), (QStringList{"capabilities", "driverId", "label", "model"}));
}

TEST(ScalesStoreTest, OverlappingSyncsCreateEachLocalScaleOnceAndMoveItsBinding) {
    ScaleWorld world;
    world.signIn();
    world.local().saveScales({scale(QStringLiteral("local-A"), QStringLiteral("Hall")),
                              scale(QStringLiteral("local-B"), QStringLiteral("Gym"))});
    world.build();
    world.bindings().bind(QStringLiteral("local-A"), world.scale);
    std::atomic<int> creates = 0;
    world.backend.on("POST", "/api/scales", [&creates](const FakeBackend::Request& request) {
        ++creates;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        const QJsonObject body = QJsonDocument::fromJson(request.bodyBytes()).object();
        if (body.value(QStringLiteral("label")).toString() == QLatin1String("Hall"))
            return FakeBackend::Response::json(500, "{}");
        return FakeBackend::Response::json(200, backendScale("srv-B", "Gym"));
    });
    LogCapture logs;
    // The second sync starts while the first creates "Hall": it leaves that
    // one to the first and creates "Gym", which the first then skips.
    OwnedTaskOf<ScalesStore::Mapping> first = world.scales().syncLocalScales();
    const ScalesStore::Mapping second = await(world.scales().syncLocalScales());
    const ScalesStore::Mapping mapping = await(std::move(first));
    EXPECT_EQ(creates.load(), 2) << "one request per local scale, not two";
    EXPECT_EQ(second, (ScalesStore::Mapping{{"local-B", "srv-B"}}));
    EXPECT_TRUE(mapping.isEmpty());
    EXPECT_EQ(ids(world.scales().scales()), (QStringList{"local-A", "srv-B"}));
    EXPECT_EQ(world.local().loadScales(), world.scales().scales());
    const QStringList lines = logs.texts(storeCategory);
    EXPECT_TRUE(lines.contains(QStringLiteral("synced local scale local-B → srv-B")));
    EXPECT_EQ(lines.filter(QStringLiteral("scale sync still pending")).size(), 1);

    // The binding of a scale follows it to its backend id.
    world.backend.on("POST", "/api/scales",
                     FakeBackend::Response::json(200, backendScale("srv-A", "Hall")));
    await(world.scales().syncLocalScales());
    EXPECT_EQ(world.bindings().scaleID(world.scale), QStringLiteral("srv-A"));
}

TEST(ScalesStoreTest, RenameAndRemoveChangeTheDeviceFirst) {
    ScaleWorld world;
    world.signIn();
    world.local().saveScales({scale(QStringLiteral("b1"), QStringLiteral("Hall")),
                              scale(QStringLiteral("local-A"), QStringLiteral("Gym"))});
    world.build();
    world.bindings().bind(QStringLiteral("b1"), world.scale);

    EXPECT_FALSE(await(world.scales().rename(QStringLiteral("nope"), QStringLiteral("X"))));
    EXPECT_TRUE(await(world.scales().rename(QStringLiteral("local-A"), QStringLiteral("Loft"))));
    EXPECT_EQ(world.backend.requestCount(), 0u) << "a local scale takes its label along later";

    world.backend.on("PUT", "/api/scales/b1", FakeBackend::Response::json(500, "{}"));
    EXPECT_FALSE(await(world.scales().rename(QStringLiteral("b1"), QStringLiteral("Bath"))));
    EXPECT_EQ(world.scales().scales().first().label, QStringLiteral("Bath"));
    EXPECT_EQ(world.local().loadScales().first().label, QStringLiteral("Bath"));

    // An unknown id counts as local: no request, and its binding goes anyway.
    EXPECT_TRUE(await(world.scales().remove(QStringLiteral("ghost"))));
    world.backend.on("DELETE", "/api/scales/b1", FakeBackend::Response::json(503, "{}"));
    EXPECT_FALSE(await(world.scales().remove(QStringLiteral("b1"))));
    EXPECT_EQ(ids(world.scales().scales()), QStringList{"local-A"});
    EXPECT_EQ(world.bindings().scaleID(world.scale), std::nullopt);
}

TEST(ScalesStoreTest, BindingsScalesAndOutboxLiveInTheSettingsFileUntilSignOutWipesThem) {
    ScaleWorld world;
    world.bindings().bind(QStringLiteral("s1"), world.scale);
    world.bindings().bind(QStringLiteral("s2"), world.scale);
    world.local().saveScales({scale(QStringLiteral("s1"), QStringLiteral("Hall"))});
    PendingWeighIn weighIn{QUuid::createUuid(), 80.0, std::nullopt, QStringLiteral("s1"),
                           world.clock.now().addMSecs(250)};
    world.local().saveOutbox({weighIn});

    // A fresh start over the same file reads everything back.
    const QString file = world.defaults->filePath();
    auto reread = std::make_unique<UserDefaults>(file);
    ScaleBindingStore bindings(*reread);
    ScaleLocalStore local(*reread);
    EXPECT_EQ(bindings.bindings().size(), 2);
    EXPECT_TRUE(bindings.scaleID(world.scale).has_value());
    EXPECT_EQ(local.loadScales(),
              QList<UserScale>{scale(QStringLiteral("s1"), QStringLiteral("Hall"))});
    EXPECT_EQ(local.loadOutbox(), QList<PendingWeighIn>{weighIn});
    const QJsonObject stored =
        QJsonDocument::fromJson(*reread->dataValue(ScaleLocalStore::outboxKey))
            .array()
            .first()
            .toObject();
    EXPECT_FALSE(stored.contains(QStringLiteral("impedanceOhms")));
    EXPECT_EQ(stored.value(QStringLiteral("id")).toString(),
              weighIn.id.toString(QUuid::WithoutBraces).toUpper());

    // One record without its scale id makes the outbox unreadable.
    QJsonArray broken =
        QJsonDocument::fromJson(*reread->dataValue(ScaleLocalStore::outboxKey)).array();
    QJsonObject record = broken.first().toObject();
    record.remove(QStringLiteral("scaleId"));
    broken.append(record);
    reread->setData(ScaleLocalStore::outboxKey, QJsonDocument(broken).toJson());
    EXPECT_TRUE(local.loadOutbox().isEmpty());
    // A stored map with a value that is not text loads as no bindings.
    QCborMap odd;
    odd.insert(QStringLiteral("s1"), 5);
    reread->setDictionary(ScaleBindingStore::defaultsKey, odd);
    EXPECT_TRUE(ScaleBindingStore(*reread).bindings().isEmpty());
    reread.reset();

    // Sign-out: the cache's wipe removes all three, the bindings through their store.
    LocalCache cache(world.sandbox.path(QStringLiteral("cache.sqlite")), world.defaults.get(),
                     world.clock);
    ScaleBindingStore* live = &world.bindings();
    cache.setScaleBindingsWipe([live] { live->wipeAll(); });
    world.local().saveOutbox({});
    EXPECT_TRUE(world.defaults->contains(ScaleLocalStore::outboxKey)) << "an empty outbox stays";
    cache.wipeAll();
    EXPECT_TRUE(world.bindings().bindings().isEmpty());
    UserDefaults after(file);
    for (const QString& key :
         {ScaleBindingStore::defaultsKey, ScaleLocalStore::scalesKey, ScaleLocalStore::outboxKey})
        EXPECT_FALSE(after.contains(key)) << key.toStdString();
}
