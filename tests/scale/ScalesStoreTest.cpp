/*
 * Exercises the scale list, the bindings of scales to peripherals and the outbox of weigh-ins,
 * both in memory and in the settings file. Each test makes its own ScaleWorld, scripts the
 * backend's answers and awaits the store's tasks; where stored data has to be picked up at
 * construction, it is written first and build() is called after it. Gates hold back an answer so
 * that overlapping loads, syncs and a sign-out happen in a known order. Log lines are checked too,
 * since failures are reported there.
 */
#include "ScaleWorld.h"
#include "cache/LocalCache.h"
#include "scale/ScalePairingModel.h"
#include "support/Await.h"
#include "support/Gate.h"
#include "support/LogCapture.h"

#include <QCborMap>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

const QString storeCategory = QStringLiteral("com.kolvane.app.ScalesStore");

// The values are given by position, so a change in the order of UserScale's fields must be carried
// over here.
UserScale scale(const QString& id, const QString& label) {
    return {id,           QStringLiteral("xiaomi_mibfs"),
            std::nullopt, QStringLiteral("Xiaomi Mi Body Composition Scale"),
            label,        {QStringLiteral("weight")},
            std::nullopt};
}

// The order is kept, so comparing the result checks the sequence of the list as well as its
// members.
QStringList ids(const QList<UserScale>& scales) {
    QStringList ids;
    for (const UserScale& s : scales)
        ids << s.id;
    return ids;
}

// How many requests of `method path` the backend has had.
int requestCount(const FakeBackend& backend, const char* method, const char* path) {
    // The path must match in full: a request to /api/scales/b1 does not count towards /api/scales.
    int count = 0;
    for (const auto& request : backend.requests())
        count += request.method == method && request.path == path ? 1 : 0;
    return count;
}

// The id and label are pasted in without escaping, so they must not contain quotes or backslashes.
std::string backendScale(const char* id, const char* label) {
    return std::string(R"({"id":")") + id + R"(","driverId":"xiaomi_mibfs","label":")" + label +
           R"(","capabilities":["weight"],"createdAt":"2026-03-04T07:00:00Z"})";
}

} // namespace

// The id "old" has no local- prefix and is missing from the backend's answer, so the load drops
// it. "local-X" is unknown to the backend as well but survives, placed after the backend's scales,
// which keep the order b2, b1 they were sent in.
TEST(ScalesStoreTest, ALoadPutsTheBackendsScalesFirstAndKeepsLocalOnes) {
    ScaleWorld world;
    world.signIn();
    world.local().saveScales({scale(QStringLiteral("old"), QStringLiteral("Gone")),
                              scale(QStringLiteral("local-X"), QStringLiteral("Attic"))});
    // The list was saved behind the back of the existing store, so a new one has to be built to
    // read it.
    world.build();
    EXPECT_EQ(ids(world.scales().scales()), (QStringList{"old", "local-X"}));
    world.backend.on("GET", "/api/scales",
                     FakeBackend::Response::json(200, "[" + backendScale("b2", "Bath") + "," +
                                                          backendScale("b1", "Hall") + "]"));
    // Creating fails here, so a sync of local-X cannot turn it into a backend scale and change the
    // expected list.
    world.backend.on("POST", "/api/scales", FakeBackend::Response::json(503, "{}"));
    await(world.scales().load());
    EXPECT_EQ(ids(world.scales().scales()), (QStringList{"b2", "b1", "local-X"}));
    EXPECT_EQ(world.local().loadScales(), world.scales().scales());

    // Offline: the stored list stays on screen, one error line, the sync tries.
    world.backend.on("GET", "/api/scales", FakeBackend::Response::json(500, "{}"));
    // Capturing starts after the first load, so the count below covers the failed one alone.
    LogCapture logs;
    await(world.scales().load());
    EXPECT_EQ(ids(world.scales().scales()), (QStringList{"b2", "b1", "local-X"}));
    const QStringList lines = logs.texts(storeCategory);
    EXPECT_EQ(std::count_if(lines.cbegin(), lines.cend(),
                            [](const QString& l) { return l.startsWith("scales load failed: "); }),
              1);
}

// Two loads overlap and the first one's answer comes last: the list stays
// the one the later load brought.
TEST(ScalesStoreTest, AnEarlierLoadAnsweredLateLeavesTheLaterList) {
    ScaleWorld world;
    world.signIn();
    world.build();
    Gate late;
    // The handler blocks away from the test's thread, which is why the test can go on to the
    // second load while this answer is held.
    world.backend.on("GET", "/api/scales", [&late](const FakeBackend::Request&) {
        late.wait();
        return FakeBackend::Response::json(200, "[" + backendScale("b1", "Hall") + "]");
    });
    OwnedTask first = world.scales().load();
    // The first request must have arrived before the answer is replaced below; otherwise the first
    // load could receive b2 and nothing would be answered late.
    ASSERT_TRUE(waitUntil([&] { return requestCount(world.backend, "GET", "/api/scales") == 1; }));
    world.backend.on("GET", "/api/scales",
                     FakeBackend::Response::json(200, "[" + backendScale("b2", "Bath") + "]"));
    await(world.scales().load());
    EXPECT_EQ(ids(world.scales().scales()), QStringList{"b2"});

    // The b1 answer is released only once the later load has finished. Neither the list in memory
    // nor the saved copy may take it.
    late.open();
    await(std::move(first));
    EXPECT_EQ(ids(world.scales().scales()), QStringList{"b2"});
    EXPECT_EQ(ids(world.local().loadScales()), QStringList{"b2"});
}

// Each case makes the create request fail in another way and expects the same outcome: a usable
// local scale, saved on the device, with one log line.
TEST(ScalesStoreTest, CreatingFallsBackToALocalScaleOnEveryFailure) {
    struct Case {
        const char* what;
        std::function<void(ScaleWorld&)> setUp;
    };
    const Case cases[] = {
        {"transport",
         [](ScaleWorld& w) {
             // The client gives up after 1 ms while the handler sleeps for 300 ms, so the request
             // ends without an answer.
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
             // The status is a success, but a record without an id cannot be used, so it counts as
             // a failure like the others.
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
        // Six characters for "local-" and 36 for a UUID written with hyphens and without braces.
        EXPECT_EQ(created.id.size(), 6 + 36) << c.what;
        // Uppercasing everything after the prefix must change nothing, which proves the UUID part
        // is already in upper case.
        EXPECT_EQ(created.id, created.id.left(6) + created.id.mid(6).toUpper()) << c.what;
        EXPECT_FALSE(created.brand) << c.what;
        EXPECT_FALSE(created.createdAt) << c.what;
        // With no answer from the backend, the model and capabilities are those of the driver.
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
    // QJsonObject returns its keys sorted, so this compares the exact set of fields whatever order
    // they were sent in. A missing brand leaves its key out instead of sending null.
    EXPECT_EQ(body.keys(), (QStringList{"capabilities", "driverId", "label", "model"}));
}

// Two syncs run over the same two local scales. Hall is refused and Gym accepted, which shows how
// the work is shared, what each sync returns and what stays local for another try.
TEST(ScalesStoreTest, OverlappingSyncsCreateEachLocalScaleOnceAndMoveItsBinding) {
    ScaleWorld world;
    world.signIn();
    world.local().saveScales({scale(QStringLiteral("local-A"), QStringLiteral("Hall")),
                              scale(QStringLiteral("local-B"), QStringLiteral("Gym"))});
    world.build();
    world.bindings().bind(QStringLiteral("local-A"), world.scale);
    // Atomic because the handler counts on a thread other than the one that reads the total.
    std::atomic<int> creates = 0;
    world.backend.on("POST", "/api/scales", [&creates](const FakeBackend::Request& request) {
        ++creates;
        // The pause keeps the request for Hall open long enough for the second sync to start
        // beside it.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        const QJsonObject body = QJsonDocument::fromJson(request.bodyBytes()).object();
        // The label tells the two requests apart, since the create body carries no local id.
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
    // One request for Hall and one for Gym; without the sharing, each sync could send both.
    EXPECT_EQ(creates.load(), 2) << "one request per local scale, not two";
    // A sync returns just the scales it created itself, from local id to backend id.
    EXPECT_EQ(second, (ScalesStore::Mapping{{"local-B", "srv-B"}}));
    // The first sync's own attempt, Hall, failed, and Gym was created by the other, so it has
    // nothing to report.
    EXPECT_TRUE(mapping.isEmpty());
    // The backend's record takes the place of local-B, while local-A stays because its creation
    // failed.
    EXPECT_EQ(ids(world.scales().scales()), (QStringList{"local-A", "srv-B"}));
    EXPECT_EQ(world.local().loadScales(), world.scales().scales());
    const QStringList lines = logs.texts(storeCategory);
    EXPECT_TRUE(lines.contains(QStringLiteral("synced local scale local-B → srv-B")));
    // One pending line in all, although two syncs ran.
    EXPECT_EQ(lines.filter(QStringLiteral("scale sync still pending")).size(), 1);

    // The binding of a scale follows it to its backend id.
    world.backend.on("POST", "/api/scales",
                     FakeBackend::Response::json(200, backendScale("srv-A", "Hall")));
    // The failed attempt has not blocked Hall: a later sync tries it again, now with success, and
    // the peripheral bound to local-A resolves to srv-A.
    await(world.scales().syncLocalScales());
    EXPECT_EQ(world.bindings().scaleID(world.scale), QStringLiteral("srv-A"));
}

// The device applies a change whether or not the backend accepts it. The returned flag tells about
// the backend, so false can come with a change that is already visible and saved.
TEST(ScalesStoreTest, RenameAndRemoveChangeTheDeviceFirst) {
    ScaleWorld world;
    world.signIn();
    world.local().saveScales({scale(QStringLiteral("b1"), QStringLiteral("Hall")),
                              scale(QStringLiteral("local-A"), QStringLiteral("Gym"))});
    world.build();
    world.bindings().bind(QStringLiteral("b1"), world.scale);

    // Renaming an id that is not in the list fails, and the count of zero below shows that it sent
    // no request either.
    EXPECT_FALSE(await(world.scales().rename(QStringLiteral("nope"), QStringLiteral("X"))));
    EXPECT_TRUE(await(world.scales().rename(QStringLiteral("local-A"), QStringLiteral("Loft"))));
    EXPECT_EQ(world.backend.requestCount(), 0u) << "a local scale takes its label along later";

    world.backend.on("PUT", "/api/scales/b1", FakeBackend::Response::json(500, "{}"));
    EXPECT_FALSE(await(world.scales().rename(QStringLiteral("b1"), QStringLiteral("Bath"))));
    // The rename returned false, yet the new label stands both in memory and in the saved list.
    EXPECT_EQ(world.scales().scales().first().label, QStringLiteral("Bath"));
    EXPECT_EQ(world.local().loadScales().first().label, QStringLiteral("Bath"));

    // An unknown id counts as local: no request, and its binding goes anyway.
    EXPECT_TRUE(await(world.scales().remove(QStringLiteral("ghost"))));
    world.backend.on("DELETE", "/api/scales/b1", FakeBackend::Response::json(503, "{}"));
    EXPECT_FALSE(await(world.scales().remove(QStringLiteral("b1"))));
    // The scale is gone although the backend refused the deletion, and its binding went with it.
    EXPECT_EQ(ids(world.scales().scales()), QStringList{"local-A"});
    EXPECT_EQ(world.bindings().scaleID(world.scale), std::nullopt);
}

TEST(ScalesStoreTest, BindingsScalesAndOutboxLiveInTheSettingsFileUntilSignOutWipesThem) {
    ScaleWorld world;
    world.bindings().bind(QStringLiteral("s1"), world.scale);
    // The same peripheral is now bound to two scale ids. Both entries are kept, and a lookup may
    // find either, so the check below asks for some id and not for a certain one.
    world.bindings().bind(QStringLiteral("s2"), world.scale);
    world.local().saveScales({scale(QStringLiteral("s1"), QStringLiteral("Hall"))});
    // The impedance is left out and the time has a fraction of 250 ms, so the round trip must
    // preserve both an absent value and milliseconds.
    PendingWeighIn weighIn{QUuid::createUuid(), 80.0, std::nullopt, QStringLiteral("s1"),
                           world.clock.now().addMSecs(250)};
    world.local().saveOutbox({weighIn});

    // A fresh start over the same file reads everything back.
    const QString file = world.defaults->filePath();
    // A second UserDefaults reads the file itself, so the values checked come from disk and not
    // from the memory of world.defaults.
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
    // An absent impedance is left out of the record altogether; a null value would still make
    // contains() true.
    EXPECT_FALSE(stored.contains(QStringLiteral("impedanceOhms")));
    EXPECT_EQ(stored.value(QStringLiteral("id")).toString(),
              weighIn.id.toString(QUuid::WithoutBraces).toUpper());

    // The local stores above refer to this object and must not be used from here on.
    reread.reset();

    // Sign-out: the cache's wipe removes all three, the bindings through
    // their store, with whatever was set aside of them.
    LocalCache cache(world.sandbox.path(QStringLiteral("cache.sqlite")), world.defaults.get(),
                     world.clock);
    // The lambda keeps this raw pointer, so build() must not be called again before the wipe: it
    // would destroy the screens the pointer refers to.
    ScaleScreens* screens = world.screens.get();
    cache.setScaleBindingsWipe([screens] { screens->forgetAccount(); });
    world.local().saveOutbox({});
    EXPECT_TRUE(world.defaults->contains(ScaleLocalStore::outboxKey)) << "an empty outbox stays";
    // A list holding one empty record is valid JSON but not a valid scale. Loading it creates a
    // set-aside copy, which the wipe then has to find.
    world.defaults->setData(ScaleLocalStore::scalesKey, "[{}]");
    world.local().loadScales();
    ASSERT_TRUE(world.defaults->contains(ScaleLocalStore::scalesKey + ".unreadable.1"));
    cache.wipeAll();
    EXPECT_TRUE(world.bindings().bindings().isEmpty());
    // The file is read afresh, so the check covers what was really written out.
    UserDefaults after(file);
    // Comparing by prefix covers the set-aside copies too, as their keys are the original key plus
    // .unreadable and a number.
    for (const QString& key : after.keys()) {
        for (const QString& wiped : {ScaleBindingStore::defaultsKey, ScaleLocalStore::scalesKey,
                                     ScaleLocalStore::outboxKey})
            EXPECT_FALSE(key.startsWith(wiped)) << key.toStdString();
    }
}

// One bad record must neither hide its neighbours nor be lost. For the outbox, the scales and the
// bindings in turn, the test damages the stored value, loads it and looks for the readable part in
// place and the rest under a key of its own.
TEST(ScalesStoreTest, UnreadableRecordsAreSetAsideAndTheReadableOnesLoad) {
    ScaleWorld world;
    UserDefaults& defaults = *world.defaults;
    const PendingWeighIn kept{QUuid::createUuid(), 80.0, 500.0, QStringLiteral("s1"),
                              world.clock.now()};
    // The store writes a good record first, so the broken copy made from it differs only by the
    // missing scaleId.
    world.local().saveOutbox({kept});
    QJsonArray outbox =
        QJsonDocument::fromJson(*defaults.dataValue(ScaleLocalStore::outboxKey)).array();
    QJsonObject broken = outbox.first().toObject();
    broken.remove(QStringLiteral("scaleId"));
    // The broken record goes first, so reading has to carry on past it to reach the good one.
    outbox.prepend(broken);
    defaults.setData(ScaleLocalStore::outboxKey, QJsonDocument(outbox).toJson());

    // A weigh-in that cannot be read no longer hides the others: they load
    // and upload, and it waits under a key of its own that no save touches.
    LogCapture logs;
    // The damaged outbox is already in the settings, so the new coordinator meets it as it would
    // at a start of the app.
    world.build();
    EXPECT_EQ(world.coordinator().pendingCount(), 1);
    EXPECT_EQ(world.local().loadOutbox(), QList<PendingWeighIn>{kept});
    const QString aside = ScaleLocalStore::outboxKey + QStringLiteral(".unreadable.1");
    EXPECT_EQ(QJsonDocument::fromJson(*defaults.dataValue(aside)).array(), QJsonArray{broken});
    EXPECT_EQ(logs.texts(QStringLiteral("com.kolvane.app.ScaleSync")),
              QStringList{QStringLiteral("set aside 1 unreadable record(s) of "
                                         "e57.weighins.outbox.v1 under %1")
                              .arg(aside)});
    world.signIn();
    world.backend.on("POST", "/api/tools/log-weight", FakeBackend::Response::json(200, "{}"));
    await(world.coordinator().flush());
    // One upload, for the record that could be read; the one set aside is not sent.
    EXPECT_EQ(requestCount(world.backend, "POST", "/api/tools/log-weight"), 1);
    EXPECT_TRUE(world.local().loadOutbox().isEmpty());
    EXPECT_EQ(QJsonDocument::fromJson(*defaults.dataValue(aside)).array(), QJsonArray{broken});

    // A value that is not a list at all goes aside whole, next to the first.
    defaults.setString(ScaleLocalStore::outboxKey, QStringLiteral("garbage"));
    EXPECT_TRUE(world.local().loadOutbox().isEmpty());
    // The suffix counts up to the next free number: .unreadable.1 is taken by the earlier record,
    // so this value gets .unreadable.2 and nothing is overwritten.
    EXPECT_EQ(defaults.stringValue(ScaleLocalStore::outboxKey + QStringLiteral(".unreadable.2")),
              QStringLiteral("garbage"));
    // The value was moved, not copied, so the next load will not set it aside again.
    EXPECT_FALSE(defaults.contains(ScaleLocalStore::outboxKey));
    EXPECT_TRUE(defaults.contains(aside));

    // The scales list: a record without its driver goes aside, the rest loads.
    defaults.setData(ScaleLocalStore::scalesKey, QByteArray("[") +
                                                     backendScale("b1", "Hall").c_str() +
                                                     R"(,{"id":"b2","label":"Bath"}])");
    world.build();
    EXPECT_EQ(ids(world.scales().scales()), QStringList{"b1"});
    // Numbering is separate for each key, so the scales start at 1 although the outbox has already
    // reached 2.
    EXPECT_EQ(QJsonDocument::fromJson(
                  *defaults.dataValue(ScaleLocalStore::scalesKey + QStringLiteral(".unreadable.1")))
                  .array()
                  .first()
                  .toObject()
                  .value(QStringLiteral("id"))
                  .toString(),
              QStringLiteral("b2"));

    // The bindings: an entry that is not text to text goes aside.
    QCborMap odd;
    // A number stands where the text of a peripheral is expected; the entry for s2 beside it is
    // well formed.
    odd.insert(QStringLiteral("s1"), 5);
    odd.insert(QStringLiteral("s2"), ScaleBindingStore::peripheralText(world.scale));
    defaults.setDictionary(ScaleBindingStore::defaultsKey, odd);
    // Earlier lines are dropped, so the comparison of the whole list below sees this load alone.
    logs.clear();
    world.build();
    EXPECT_EQ(world.bindings().scaleID(world.scale), QStringLiteral("s2"));
    EXPECT_EQ(defaults.dictionaryValue(ScaleBindingStore::defaultsKey)->size(), 1);
    const QString bindingsAside = ScaleBindingStore::defaultsKey + QStringLiteral(".unreadable.1");
    // The entry is set aside with its original type, still an integer and not turned into text.
    EXPECT_EQ(defaults.dictionaryValue(bindingsAside)->value(QStringLiteral("s1")).toInteger(), 5);
    EXPECT_EQ(logs.texts(QStringLiteral("com.kolvane.app.ScaleBinding")),
              QStringList{QStringLiteral("set aside 1 unreadable record(s) of "
                                         "ble.scale.bindings.v1 under %1")
                              .arg(bindingsAside)});
}

// Signs out while an upload and a scale creation are both waiting for their answers, lets a second
// account in, and only then releases them. Late answers must not bring back data of the first
// account, and its queue must not go out under the second account's token.
TEST(ScalesStoreTest, NothingOfOneAccountReachesTheNextAcrossSignOut) {
    ScaleWorld world;
    world.signIn(QStringLiteral("first"));
    LocalCache cache(world.sandbox.path(QStringLiteral("cache.sqlite")), world.defaults.get(),
                     world.clock);
    ScaleScreens* screens = world.screens.get();
    cache.setScaleBindingsWipe([screens] { screens->forgetAccount(); });
    const XiaomiMibfsDriver driver;

    // The first account: a scale the backend could not create yet, bound,
    // and two weigh-ins whose upload is under way at sign-out (and fails).
    world.backend.on("POST", "/api/scales", FakeBackend::Response::json(503, "{}"));
    const UserScale hall = await(world.scales().createScale(driver, QStringLiteral("Hall")));
    // The rest of the test depends on Hall being local, so it stops here if the fallback did not
    // happen.
    ASSERT_TRUE(isLocalScaleId(hall.id));
    world.bindings().bind(hall.id, world.scale);
    world.local().saveOutbox(
        {PendingWeighIn{QUuid::createUuid(), 80.0, std::nullopt, hall.id, world.clock.now()},
         PendingWeighIn{QUuid::createUuid(), 81.0, 500.0, hall.id, world.clock.now()}});
    world.coordinator().start();
    // A stable reading gives the coordinator a weigh-in to save, so there is live state as well as
    // stored state for the sign-out to clear.
    world.reading(0, 79.5, true);
    world.coordinator().saveActiveWeighIn();
    // Holds the upload's answer, so the request is still open when the account changes.
    Gate upload;
    world.backend.on("POST", "/api/tools/log-weight", [&upload](const FakeBackend::Request&) {
        upload.wait();
        return FakeBackend::Response::json(500, "{}");
    });
    Gate pairing;
    ScalePairingModel pairingModel(ScalePairingModel::Services{
        &world.coordinator(), &world.screens->registry(), &world.scales(), &world.bindings()});
    pairingModel.appeared();
    const QUuid second(QStringLiteral("99999999-2222-4333-8444-555555555555"));
    world.radio->advertise(second, scaleAd(70, false));
    const auto discovered = pairingModel.discovered();
    // The scale is picked by its id because the list need not hold this one alone.
    const auto secondScale = std::find_if(discovered.cbegin(), discovered.cend(),
                                          [&](const auto& scale) { return scale.id == second; });
    ASSERT_NE(secondScale, discovered.cend());
    ASSERT_TRUE(waitUntil(
        [&] { return requestCount(world.backend, "POST", "/api/tools/log-weight") == 1; }));
    // A second scale being added when the account signs out.
    world.backend.on("POST", "/api/scales", [&pairing](const FakeBackend::Request&) {
        pairing.wait();
        return FakeBackend::Response::json(
            200, R"({"id":"srv-old","driverId":"xiaomi_mibfs","label":"Old","capabilities":[]})");
    });
    bool added = false;
    QObject::connect(&pairingModel, &ScalePairingModel::added, [&] { added = true; });
    // This create request is held by the second gate, and the wait below makes sure it has reached
    // the backend before the sign-out.
    pairingModel.selectScale(*secondScale);
    pairingModel.confirmAdd();
    ASSERT_TRUE(waitUntil([&] {
        return requestCount(world.backend, "POST", "/api/scales") == 3; // Hall twice, then Old
    }));

    // Sign-out; the next account signs in before the answers come.
    ASSERT_TRUE(cache.wipeAll());
    // The new account is in place before either gate opens, so both answers arrive in the wrong
    // session.
    world.signIn(QStringLiteral("second"), QStringLiteral("u2"));
    EXPECT_TRUE(world.scales().scales().isEmpty());
    EXPECT_FALSE(world.coordinator().activeWeighIn());
    EXPECT_EQ(world.coordinator().lastLoggedKg(), std::nullopt);
    EXPECT_EQ(world.coordinator().pendingCount(), 0);
    // The upload fails with a 500, which would normally keep its weigh-in for another try; the
    // pairing succeeds and returns srv-old.
    upload.open();
    pairing.open();
    // The model still reports the scale as added after the sign-out, which serves as the sign that
    // the late answer has been handled.
    ASSERT_TRUE(waitUntil([&] { return added; }));
    // Something that must not happen cannot be waited for, so this gives a stray retry or save
    // time to show itself.
    QTest::qWait(200);
    // The failed weigh-in is not written back and the rest of the first
    // account's queue is never sent with the second account's token.
    EXPECT_EQ(requestCount(world.backend, "POST", "/api/tools/log-weight"), 1);
    // The key must be missing, not merely hold an empty list: even saving an empty outbox would
    // have brought it back.
    EXPECT_FALSE(world.defaults->contains(ScaleLocalStore::outboxKey));
    EXPECT_TRUE(world.bindings().bindings().isEmpty())
        << "the first account's new scale is not bound";
    // The late srv-old record was not saved for the second account.
    EXPECT_FALSE(world.defaults->contains(ScaleLocalStore::scalesKey));

    // The second account adds a scale: only its own reaches the backend and
    // the device, and no sync creates the first account's offline one.
    world.backend.on("POST", "/api/scales",
                     FakeBackend::Response::json(200, backendScale("srv-2", "Bedroom")));
    const UserScale bedroom = await(world.scales().createScale(driver, QStringLiteral("Bedroom")));
    EXPECT_EQ(bedroom.id, QStringLiteral("srv-2"));
    EXPECT_TRUE(await(world.scales().syncLocalScales()).isEmpty());
    EXPECT_EQ(ids(world.scales().scales()), QStringList{"srv-2"});
    EXPECT_EQ(ids(world.local().loadScales()), QStringList{"srv-2"});
    // Three requests came from the first account and the fourth is Bedroom; a sync that still knew
    // Hall would have made it five.
    EXPECT_EQ(requestCount(world.backend, "POST", "/api/scales"), 4);
    await(world.coordinator().flush());
    // Even an explicit flush sends nothing more, so the count stays at the single upload begun
    // before the sign-out.
    EXPECT_EQ(requestCount(world.backend, "POST", "/api/tools/log-weight"), 1);
    pairingModel.left();
}
