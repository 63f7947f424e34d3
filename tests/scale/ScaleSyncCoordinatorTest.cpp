/*
 * Drives a scale sync coordinator through a simulated radio, clock and backend, from the first
 * reading of a step-on to the upload of the saved weight. Readings form sessions and update one
 * active weigh-in, which can be saved once it is stable or has been still long enough. Saving puts
 * it in a stored outbox and starts an upload pass, which posts the entries in order and keeps
 * those that fail. Timing tests move simulated time by hand, while upload tests wait in real time
 * for replies. Tests that call flush directly first write the outbox through the local store.
 */
#include "ScaleWorld.h"
#include "support/Await.h"
#include "support/LogCapture.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// Log checks filter by this exact category. With a wrong string the filtered list would be empty,
// so a check that nothing was logged would pass without proving anything.
const QString syncCategory = QStringLiteral("com.kolvane.app.ScaleSync");

// Starts each test signed in, with an empty scale list on the backend and one peripheral bound to
// "s1". The binding is what makes its readings count, and it is in place before the coordinator
// starts.
struct CoordinatorWorld : ScaleWorld {
    CoordinatorWorld() {
        signIn();
        backend.on("GET", "/api/scales", FakeBackend::Response::json(200, "[]"));
        bindings().bind(QStringLiteral("s1"), scale);
        coordinator().start();
    }
    // Returns a reference to the coordinator's live state, so a test that compares before and
    // after has to take a copy first, as the ones using const auto do.
    const std::optional<ScaleSyncCoordinator::ActiveWeighIn>& weighIn() {
        return coordinator().activeWeighIn();
    }
    void acceptWeighIns() {
        backend.on("POST", "/api/tools/log-weight",
                   FakeBackend::Response::json(200, R"({"id":"w","weightKg":80})"));
    }
    // Lists every upload attempt in sending order, refused ones included, so a retry shows up as a
    // further entry. A body that isn't a JSON object comes back as an empty object.
    QList<QJsonObject> weighInBodies() {
        QList<QJsonObject> bodies;
        for (const auto& request : backend.requests()) {
            if (request.path == "/api/tools/log-weight")
                bodies << QJsonDocument::fromJson(request.bodyBytes()).object();
        }
        return bodies;
    }
    // The idempotency key of each upload, in order.
    QStringList weighInKeys() {
        QStringList keys;
        for (const auto& request : backend.requests()) {
            if (request.path == "/api/tools/log-weight") {
                // A request without the header yields an empty string instead of being skipped, so
                // positions in the list still match the order of the uploads and a missing key
                // fails the comparison.
                const auto key = request.headers.find("idempotency-key");
                keys << (key == request.headers.end() ? QString()
                                                      : QString::fromStdString(key->second));
            }
        }
        return keys;
    }
    // Builds an entry with a fresh id and no impedance, but does not store it. The caller has to
    // write it with saveOutbox before a pass can find it.
    PendingWeighIn queued(double kg, const QString& scaleId) {
        PendingWeighIn weighIn;
        weighIn.id = QUuid::createUuid();
        weighIn.weightKg = kg;
        weighIn.scaleId = scaleId;
        weighIn.takenAt = clock.now();
        return weighIn;
    }
};

} // namespace

TEST(ScaleSyncCoordinatorTest, SessionsSplitAtAGapOfOneAndAHalfSeconds) {
    CoordinatorWorld world;
    world.reading(0, 80.0, false);
    ASSERT_TRUE(world.weighIn());
    const QUuid first = world.weighIn()->id;
    world.coordinator().dismissSession();
    world.reading(1400, 80.0, false);
    EXPECT_FALSE(world.weighIn()) << "1.4 s later: still the dismissed session";
    // The gap counts from the previous reading, not from the dismissal or the session's start:
    // 1400 + 1499 ms is already 2.899 s after the first reading, yet the session goes on. Readings
    // that show nothing still extend it.
    world.reading(1499, 80.0, false);
    EXPECT_FALSE(world.weighIn());
    world.reading(1500, 80.0, false);
    ASSERT_TRUE(world.weighIn()) << "1.5 s later: a new session";
    EXPECT_NE(world.weighIn()->id, first);

    // A reading from a peripheral bound to no scale changes nothing.
    const auto before = world.weighIn();
    world.scheduler.advance(5000);
    world.radio->advertise(QUuid::createUuid(), scaleAd(55.0, true));
    EXPECT_EQ(world.weighIn()->id, before->id);
    EXPECT_DOUBLE_EQ(world.weighIn()->weightKg, 80.0);
    world.reading(1000, 80.0, false);
    EXPECT_EQ(world.weighIn()->id, before->id) << "the stranger did not end the session";
}

TEST(ScaleSyncCoordinatorTest, AStillWeightSettlesThreeSecondsAfterTheTimerStarted) {
    CoordinatorWorld world;
    LogCapture logs;
    world.reading(0, 80.0, false);
    world.reading(1000, 80.02, false);
    world.reading(1000, 80.04, false);
    EXPECT_FALSE(world.weighIn()->settled);
    // The timer began with the first reading, and 80.02 and 80.04 stay within 0.05 kg of 80.0, so
    // neither restarts it. Two steps of 1000 ms plus 999 make 2999 ms, one short of settling. The
    // displayed weight still follows the latest reading.
    world.scheduler.advance(999);
    EXPECT_FALSE(world.weighIn()->settled);
    world.scheduler.advance(1);
    EXPECT_TRUE(world.weighIn()->settled);
    EXPECT_DOUBLE_EQ(world.weighIn()->weightKg, 80.04);
    EXPECT_EQ(logs.texts(syncCategory)
                  .count(QStringLiteral("weigh-in settled by inactivity — Save enabled")),
              1);
    // Once settled it stays so while the session lasts, even when the
    // weight moves again.
    world.reading(400, 81.0, false);
    // The last reading came at 2000 ms and this one at 3400 ms. That gap of 1.4 s is below the
    // session limit, so the settled state has no reason to reset.
    EXPECT_TRUE(world.weighIn()->settled);

    // A move of 0.05 kg or more restarts the timer from the new weight.
    CoordinatorWorld moving;
    moving.reading(0, 80.0, false);
    moving.reading(1000, 80.02, false);
    moving.reading(1000, 80.2, false);
    // The jump to 80.2 came at 2000 ms, so the restarted timer runs out at 5000 ms. At 3000 ms the
    // first timer would have fired had it not been replaced.
    moving.scheduler.advance(1000);
    EXPECT_FALSE(moving.weighIn()->settled) << "3 s after the first reading";
    moving.scheduler.advance(2000);
    EXPECT_TRUE(moving.weighIn()->settled) << "3 s after 80.2";
}

TEST(ScaleSyncCoordinatorTest, SaveNeedsASettledWeightAndQueuesTheReadingOnce) {
    CoordinatorWorld world;
    world.acceptWeighIns();
    QSignalSpy ticks(&world.coordinator(), &ScaleSyncCoordinator::loggedTickChanged);
    world.reading(0, 72.349, false);
    world.coordinator().saveActiveWeighIn();
    EXPECT_FALSE(world.weighIn()->saved) << "neither stable nor settled";
    EXPECT_TRUE(world.local().loadOutbox().isEmpty());

    // A stable reading settles the weigh-in at once, without the three-second wait. The failed
    // save before it must leave no trace, since the tick count below allows for just one save.
    world.reading(500, 72.5, true, 480);
    EXPECT_TRUE(world.weighIn()->settled);
    world.coordinator().saveActiveWeighIn();
    EXPECT_TRUE(world.weighIn()->saved);
    EXPECT_EQ(world.coordinator().lastLoggedKg(), 72.5);
    EXPECT_EQ(ticks.count(), 1);
    // The entry can be inspected here because the upload finishes only while the test waits for it
    // further down. Checks on the queued entry therefore have to come before that wait.
    const QList<PendingWeighIn> outbox = world.local().loadOutbox();
    ASSERT_EQ(outbox.size(), 1);
    EXPECT_EQ(outbox.first().impedanceOhms, 480.0);
    EXPECT_EQ(outbox.first().scaleId, QStringLiteral("s1"));
    EXPECT_EQ(world.coordinator().pendingCount(), 1);
    world.coordinator().saveActiveWeighIn();
    EXPECT_EQ(world.local().loadOutbox().size(), 1) << "a second save does nothing";

    // Readings of the same session leave the saved weigh-in as it is.
    const auto saved = world.weighIn();
    // This reading is stable and 12.5 kg lower, so it would replace the weight if the saved state
    // did not block it. It also moves the end of the session on by 500 ms.
    world.reading(500, 60.0, true);
    EXPECT_EQ(world.weighIn(), saved);

    // The pass started by the save uploads it.
    ASSERT_TRUE(waitUntil([&] { return world.coordinator().pendingCount() == 0; }));
    const QList<QJsonObject> bodies = world.weighInBodies();
    ASSERT_EQ(bodies.size(), 1);
    EXPECT_EQ(bodies.first().value(QStringLiteral("source")).toString(),
              QStringLiteral("ble_scale"));
    EXPECT_EQ(bodies.first().value(QStringLiteral("scaleId")).toString(), QStringLiteral("s1"));
    EXPECT_EQ(bodies.first().value(QStringLiteral("loggedAt")).toString(),
              QStringLiteral("2026-03-04T07:00:00Z"));
    EXPECT_EQ(bodies.first()
                  .value(QStringLiteral("bodyComposition"))
                  .toObject()
                  .value(QStringLiteral("impedanceOhms"))
                  .toDouble(),
              480.0);
    EXPECT_EQ(ticks.count(), 2) << "the upload bumps the tick again";
    // The logged tick moves for the save and again for the upload, while the mutation tick moves
    // just for the upload, when the backend's data has changed.
    EXPECT_EQ(world.mutations.tick(), 1);

    // After a gap the saved weigh-in gives way to a new live one.
    world.reading(1500, 61.0, false);
    EXPECT_FALSE(world.weighIn()->saved);
    EXPECT_DOUBLE_EQ(world.weighIn()->weightKg, 61.0);

    // Without a candidate (after a dismissal) nothing is saved.
    world.reading(500, 61.0, true);
    // The weigh-in had just become stable and could have been saved, so the dismissal is the one
    // thing that keeps the outbox empty.
    world.coordinator().dismissSession();
    world.coordinator().saveActiveWeighIn();
    EXPECT_EQ(world.local().loadOutbox().size(), 0);
}

TEST(ScaleSyncCoordinatorTest, StableFirstReadingCarriedWeighInAndStop) {
    CoordinatorWorld world;
    world.reading(0, 80.0, true);
    EXPECT_TRUE(world.weighIn()->isStabilized);
    EXPECT_TRUE(world.weighIn()->settled) << "Save is enabled at once";

    // An unsaved weigh-in carries into the next session and keeps its id,
    // but the new step-on must settle again before it can be saved.
    const QUuid id = world.weighIn()->id;
    world.reading(2000, 70.0, false);
    // A gap of 2000 ms starts a new session, but the id changes only if the earlier weigh-in was
    // saved or dismissed. Weight and settled state do start over, so the old settled state can't
    // vouch for the new 70.0.
    EXPECT_EQ(world.weighIn()->id, id);
    EXPECT_DOUBLE_EQ(world.weighIn()->weightKg, 70.0);
    EXPECT_FALSE(world.weighIn()->settled);

    // stop removes it and cancels the timer; after start the next reading
    // begins a new session.
    world.coordinator().stop();
    EXPECT_FALSE(world.weighIn());
    EXPECT_FALSE(world.manager().wantsScan());
    // The unstable 70.0 had started a settle timer. Left running, it would fire after stop, when
    // there is no weigh-in to settle.
    EXPECT_EQ(world.scheduler.pending(), 0);
    world.coordinator().start();
    // Just 100 ms pass, far below the session gap, so a new weigh-in appears only because stop
    // also ended the session.
    world.reading(100, 70.0, false);
    ASSERT_TRUE(world.weighIn());
    EXPECT_NE(world.weighIn()->id, id);
}

TEST(ScaleSyncCoordinatorTest, AWeighInLeftOpenSavesTheNextStepOnOnlyOnceItSettles) {
    CoordinatorWorld world;
    world.acceptWeighIns();
    // Yesterday's weigh-in settled and was left open, unsaved.
    world.reading(0, 79.4, true);
    ASSERT_TRUE(world.weighIn()->settled);

    // The next step-on climbs: none of these readings may be saved.
    for (const double kg : {42.10, 66.35, 76.80}) {
        // The first value comes after 60 s and opens a new session, and the others follow 300 ms
        // apart within it. Each jump exceeds 0.05 kg, so inactivity can't settle the climb either.
        world.reading(kg == 42.10 ? 60000 : 300, kg, false);
        EXPECT_FALSE(world.weighIn()->settled) << kg;
        world.coordinator().saveActiveWeighIn();
        EXPECT_FALSE(world.weighIn()->saved) << kg;
    }
    EXPECT_TRUE(world.local().loadOutbox().isEmpty());

    // The scale settles: that weight is the one saved.
    world.reading(300, 80.00, true);
    EXPECT_TRUE(world.weighIn()->settled);
    world.coordinator().saveActiveWeighIn();
    const QList<PendingWeighIn> outbox = world.local().loadOutbox();
    ASSERT_EQ(outbox.size(), 1);
    EXPECT_DOUBLE_EQ(outbox.first().weightKg, 80.00);

    // Left open unstable, it settles again by inactivity in the new session.
    CoordinatorWorld quiet;
    quiet.reading(0, 70.0, true);
    quiet.reading(5000, 71.0, false);
    EXPECT_FALSE(quiet.weighIn()->settled);
    quiet.scheduler.advance(ScaleSyncCoordinator::settleDelayMs);
    EXPECT_TRUE(quiet.weighIn()->settled);
}

TEST(ScaleSyncCoordinatorTest, EachAcceptedUploadLeavesTheStoredOutboxAtOnce) {
    CoordinatorWorld world;
    // The first upload is accepted, the second waits: a quit now must find
    // only the second still queued, or the first would be sent again.
    std::atomic<bool> release = false;
    // Atomic because the handler blocks on another thread while the test polls. The second call
    // proves the first reply was handled, as entries are sent one after another.
    std::atomic<int> calls = 0;
    world.backend.on("POST", "/api/tools/log-weight",
                     [&release, &calls](const FakeBackend::Request&) {
                         if (++calls == 2) {
                             while (!release)
                                 std::this_thread::sleep_for(std::chrono::milliseconds(5));
                         }
                         return FakeBackend::Response::json(200, R"({"id":"w"})");
                     });
    const QList<PendingWeighIn> two{world.queued(70, QStringLiteral("s1")),
                                    world.queued(71, QStringLiteral("s1"))};
    world.local().saveOutbox(two);
    OwnedTask pass = world.coordinator().flush();
    ASSERT_TRUE(waitUntil([&] { return calls.load() >= 2; }));

    // What the next start would read from the settings file.
    UserDefaults onDisk(world.sandbox.path(QStringLiteral("settings.cbor")));
    // A second store opened on the same file sees what was written to disk, not what the running
    // objects hold in memory. Comparing whole entries also shows that id and time survive storage.
    EXPECT_EQ(ScaleLocalStore(onDisk).loadOutbox(), QList<PendingWeighIn>{two.at(1)});
    EXPECT_EQ(world.coordinator().pendingCount(), 1);

    // Must precede the await, or the handler would hold the second reply forever and the pass
    // could not end.
    release = true;
    await(std::move(pass));
    ASSERT_TRUE(waitUntil([&] { return !world.coordinator().isFlushing(); }));
    EXPECT_TRUE(world.local().loadOutbox().isEmpty());
    EXPECT_EQ(world.coordinator().pendingCount(), 0);
    EXPECT_EQ(world.weighInBodies().size(), 2);
}

TEST(ScaleSyncCoordinatorTest, AnUploadPassKeepsWhatFailedInOrder) {
    CoordinatorWorld world;
    int calls = 0;
    world.backend.on("POST", "/api/tools/log-weight", [&calls](const FakeBackend::Request&) {
        ++calls;
        // Fails just the middle upload. The third must still be tried, so one refusal does not end
        // the pass.
        if (calls == 2)
            return FakeBackend::Response::json(500, R"({"error":"internal"})");
        return FakeBackend::Response::json(200, R"({"id":"w"})");
    });
    const QList<PendingWeighIn> three{world.queued(70, QStringLiteral("s1")),
                                      world.queued(71, QStringLiteral("s1")),
                                      world.queued(72, QStringLiteral("s1"))};
    world.local().saveOutbox(three);
    QSignalSpy ticks(&world.coordinator(), &ScaleSyncCoordinator::loggedTickChanged);
    LogCapture logs;
    await(world.coordinator().flush());
    EXPECT_EQ(world.local().loadOutbox(), QList<PendingWeighIn>{three.at(1)});
    EXPECT_EQ(world.coordinator().pendingCount(), 1);
    // Two uploads succeeded but both ticks moved by one: they count passes that uploaded
    // something, not entries.
    EXPECT_EQ(world.mutations.tick(), 1);
    EXPECT_EQ(ticks.count(), 1);
    EXPECT_TRUE(
        logs.texts(syncCategory).contains(QStringLiteral("flush: uploaded 2, 1 still queued")));

    // An envelope that carries an error is a failure like any other.
    world.backend.on("POST", "/api/tools/log-weight",
                     FakeBackend::Response::json(200, R"({"error":"weight_log_unavailable"})"));
    // The reply has status 200, so success can't be judged by status alone. Treating it as
    // accepted would drop the weigh-in from the outbox and lose it.
    await(world.coordinator().flush());
    EXPECT_EQ(world.local().loadOutbox().size(), 1);
    EXPECT_EQ(world.mutations.tick(), 1) << "nothing uploaded, nothing bumped";
    // Each upload carries its entry's own id as its key, a retry the same one.
    const auto keyOf = [](const PendingWeighIn& weighIn) {
        return weighIn.id.toString(QUuid::WithoutBraces);
    };
    EXPECT_EQ(world.weighInKeys(), (QStringList{keyOf(three.at(0)), keyOf(three.at(1)),
                                                keyOf(three.at(2)), keyOf(three.at(1))}));
    EXPECT_EQ(ticks.count(), 1);

    // An empty outbox sends nothing, logs nothing.
    world.local().saveOutbox({});
    // Without this, the four earlier uploads would still be listed and the final check for no
    // bodies would fail.
    world.backend.forgetRequests();
    logs.clear();
    await(world.coordinator().flush());
    EXPECT_EQ(world.coordinator().pendingCount(), 0);
    EXPECT_TRUE(logs.texts(syncCategory).isEmpty());
    EXPECT_TRUE(world.weighInBodies().isEmpty());
}

TEST(ScaleSyncCoordinatorTest, ASaveWhileAPassWaitsSurvivesItAndASecondPassSendsNothing) {
    CoordinatorWorld world;
    // The first upload waits until the test lets it go.
    std::atomic<bool> release = false;
    world.backend.on("POST", "/api/tools/log-weight", [&release](const FakeBackend::Request&) {
        while (!release)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return FakeBackend::Response::json(200, R"({"id":"w"})");
    });
    world.local().saveOutbox({world.queued(70, QStringLiteral("s1"))});
    OwnedTask pass = world.coordinator().flush();
    ASSERT_TRUE(waitUntil([&] { return world.backend.requestCount() >= 1; }));
    EXPECT_TRUE(world.coordinator().isFlushing());

    // A concurrent pass returns at once and sends nothing.
    await(world.coordinator().flush());
    EXPECT_EQ(world.weighInBodies().size(), 1);

    // A save meanwhile: its own pass is refused too, but it stays queued.
    world.reading(0, 80.0, true);
    world.coordinator().saveActiveWeighIn();
    release = true;
    await(std::move(pass));
    // The pass began with just the 70 kg entry. Writing back that list minus its upload would
    // store an empty outbox and erase the 80 kg save, so it has to remove its own entry from the
    // current one. The new entry waits for a later pass.
    const QList<PendingWeighIn> outbox = world.local().loadOutbox();
    ASSERT_EQ(outbox.size(), 1);
    EXPECT_DOUBLE_EQ(outbox.first().weightKg, 80.0);
    EXPECT_EQ(world.coordinator().pendingCount(), 1);
}

TEST(ScaleSyncCoordinatorTest, LocalScaleIdsAreRewrittenOrLeftOut) {
    CoordinatorWorld world;
    world.acceptWeighIns();
    // One local scale the backend creates now, one it refuses.
    UserScale created{QStringLiteral("local-A"),
                      QStringLiteral("xiaomi_mibfs"),
                      std::nullopt,
                      QStringLiteral("M"),
                      QStringLiteral("Hall"),
                      {},
                      std::nullopt};
    UserScale pending = created;
    pending.id = QStringLiteral("local-B");
    pending.label = QStringLiteral("Gym");
    world.local().saveScales({created, pending});
    world.build();
    // The label tells the two scales apart, as they share a driver: "Hall" gets the id srv-1 and
    // "Gym" is refused.
    world.backend.on("POST", "/api/scales", [](const FakeBackend::Request& request) {
        const QJsonObject body = QJsonDocument::fromJson(request.bodyBytes()).object();
        if (body.value(QStringLiteral("label")).toString() == QLatin1String("Gym"))
            return FakeBackend::Response::json(503, "{}");
        return FakeBackend::Response::json(
            200, R"({"id":"srv-1","driverId":"xiaomi_mibfs","label":"Hall","capabilities":[]})");
    });
    world.local().saveOutbox(
        {world.queued(70, QStringLiteral("local-A")), world.queued(71, QStringLiteral("local-B"))});
    await(world.coordinator().flush());
    const QList<QJsonObject> bodies = world.weighInBodies();
    ASSERT_EQ(bodies.size(), 2);
    EXPECT_EQ(bodies.at(0).value(QStringLiteral("scaleId")).toString(), QStringLiteral("srv-1"));
    // A weigh-in is not held back when its scale can't be created. It goes up without a scale id,
    // since the backend doesn't know "local-B", and leaves the outbox like the other.
    EXPECT_FALSE(bodies.at(1).contains(QStringLiteral("scaleId"))) << "still local: left out";
    // Entries made by queued have no impedance, and the whole object is then omitted instead of
    // being sent empty.
    EXPECT_FALSE(bodies.at(1).contains(QStringLiteral("bodyComposition")));
    EXPECT_TRUE(world.local().loadOutbox().isEmpty());
}
