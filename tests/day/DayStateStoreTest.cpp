/*
 * Drives a DayStateStore against a fake HTTP backend and checks what a screen would see at each
 * step of a load: the cached day first, then the fetched one, or an error beside the day already
 * shown. The test class hands its stores one recording cache and one recording reminders object,
 * so what a store shows can be compared with what it wrote aside. The backend answers from the
 * answers map until a test swaps in an error, a gate or a different map. A fetch runs as a task
 * after load() has returned, so tests check the immediate state first and then wait for the
 * refresh to end.
 */
#include "day/DayStateStore.h"

#include "day/DayStateCache.h"
#include "day/DayStateEndpoints.h"
#include "day/DayStateFixture.h"
#include "day/DayStateReminders.h"
#include "net/APIClient.h"
#include "net/Endpoint.h"
#include "support/Await.h"
#include "support/BackendFixture.h"
#include "support/FakeBackend.h"
#include "support/Gate.h"
#include "support/LogCapture.h"

#include <QSignalSpy>
#include <qcoro/qcorotimer.h>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

using namespace std::chrono_literals;

namespace {

// Some checks below spell these dates out in request targets and log texts, so a changed date has
// to be changed there too.
const QString dayA = QStringLiteral("2024-03-08");
const QString dayB = QStringLiteral("2024-03-09");

// The fixture as the backend's day `date`, told apart by its streak.
DayState dayWith(const QString& date, qint64 marker) {
    QJsonObject json = fixtureWith(QStringLiteral("date"), date);
    // States of one date with different markers compare unequal, which tells a cached copy from a
    // fetched one, such as 19 against 20 for dayB.
    json =
        withValueAt(json, {QStringLiteral("streak"), QStringLiteral("current")}, marker).toObject();
    return decodeDayState(json);
}

// The body is the state's own JSON, so what the store decodes can be compared directly with the
// entry in answers. This needs encoding and decoding to round-trip without loss.
std::string bodyOf(const DayState& state) {
    return JsonWriter::encode(state.toJson()).toStdString();
}

// Keeps the day keys in call order and with repeats, so a test can check how often a day was
// written as well as whether it was.
class RecordingCache : public InMemoryDayStateCache {
public:
    void upsertDayState(const DayState& state, const QString& dayKey) override {
        upserts.append(dayKey);
        // The base class still does the storing, so that dayState() gives back what the store
        // wrote.
        InMemoryDayStateCache::upsertDayState(state, dayKey);
    }
    // Only the call is recorded. Nothing reaches the base class, so tests see that foods were
    // offered, not what became of them.
    void absorbPlanFoods(const DayState&, const QString& dayKey) override {
        absorbed.append(dayKey);
    }
    // Seeds the cache without touching upserts, which therefore lists only the writes made by the
    // store.
    void put(const DayState& state, const QString& dayKey) {
        InMemoryDayStateCache::upsertDayState(state, dayKey);
    }

    QStringList upserts;
    QStringList absorbed;
};

// Its reconcile() takes time on purpose, so a test can tell a store that waits for it from one
// that merely starts it.
class RecordingReminders : public DayStateReminders {
public:
    void setLastSeenDayState(const DayState& state) override { lastSeen = state; }
    // A suspended reconcile() holds its own reference to this flag and learns from it that the
    // object is gone.
    ~RecordingReminders() override { *m_alive = false; }
    QCoro::Task<> reconcile() override {
        // A reconciliation may still be under way when a test ends.
        const auto alive = m_alive;
        ++running;
        // The pause forces a real suspension. A store that did not await this task would end its
        // refresh with reconciled still at 0.
        co_await QCoro::sleepFor(5ms);
        // After the sleep only the local copy of the flag may be read; the counters belong to an
        // object that may have been destroyed meanwhile.
        if (*alive) {
            --running;
            ++reconciled;
        }
    }

    std::optional<DayState> lastSeen;
    // Counted after the pause, so a reconciliation that has only begun is not included.
    int reconciled = 0;
    // Reconciliations that have begun and not ended.
    int running = 0;

private:
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

// The gate outlives the backend, whose threads may still be leaving it.
struct HeldAnswers {
    Gate gate;
};

// Bases are destroyed in the reverse of this order, so BackendFixture goes first and the gate in
// HeldAnswers after it. Swapping the two would end the gate while a backend thread could still be
// waiting on it.
class DayStateStoreTest : public ::testing::Test, public HeldAnswers, public BackendFixture {
protected:
    DayStateStoreTest() {
        // A load without a session ends as unauthorized before anything is sent, so the tests
        // start signed in.
        signIn(QStringLiteral("tok-1"), QStringLiteral("user-1"));
        // Each day answers with its own state unless a test says otherwise.
        serve([this](const std::string& date) {
            // The map is read when a request arrives, so a test can change answers between two
            // loads and the next fetch brings the new state.
            return FakeBackend::Response::json(200,
                                               bodyOf(answers.value(QString::fromStdString(date))));
        });
    }
    ~DayStateStoreTest() override {
        // A test that stopped at a failed ASSERT may have left an answer waiting at the gate.
        // Opening it lets that backend thread go on.
        gate.open();
        // A reconciliation still sleeping would hold its load's frame past
        // the end of the test.
        waitUntil([this] { return reminders.running == 0; });
    }

    // Calling this again, or registering the same path directly on the backend, replaces the
    // answer for later requests; several tests depend on that to go from failure to success or
    // back.
    void serve(std::function<FakeBackend::Response(const std::string&)> answer) {
        backend.on("GET", "/api/chat/day-state",
                   [answer = std::move(answer)](const FakeBackend::Request& request) {
                       const auto date = request.query.find("date");
                       // A request without a date reaches the answer as an empty string, so the
                       // end iterator is not dereferenced.
                       return answer(date == request.query.end() ? std::string() : date->second);
                   });
    }

    // The store gets the addresses of fixture members. Tests keep it in a local variable, so it is
    // destroyed before the things it points to.
    std::unique_ptr<DayStateStore> makeStore() {
        return std::make_unique<DayStateStore>(&api, &cache, &mutations, &reminders);
    }

    // Can be called straight after load(), which sets the refreshing flag before it returns; there
    // is no moment at which an unstarted fetch looks finished. It covers the latest load only, and
    // an older fetch may still be running.
    bool settled(const DayStateStore& store) {
        return waitUntil([&] { return !store.isRefreshing(); });
    }

    RecordingCache cache;
    RecordingReminders reminders;
    QMap<QString, DayState> answers{{dayA, dayWith(dayA, 10)}, {dayB, dayWith(dayB, 20)}};
};

} // namespace

TEST_F(DayStateStoreTest, ShowsTheCachedDayAtOnceThenTheFetchedOne) {
    // Marker 19 differs from the backend's 20, so showing the cached day and then the fetched one
    // gives two changes of state.
    const DayState cached = dayWith(dayB, 19);
    cache.put(cached, dayB);
    auto store = makeStore();
    QSignalSpy stateChanges(store.get(), &DayStateStore::stateChanged);

    store->load(dayB);
    EXPECT_EQ(store->state(), cached);
    EXPECT_EQ(store->loadedDate(), dayB);
    EXPECT_TRUE(store->isRefreshing());
    EXPECT_EQ(cache.absorbed, QStringList{dayB});
    EXPECT_EQ(backend.requestCount(), 0u); // the fetch runs as a task of its own

    ASSERT_TRUE(settled(*store));
    EXPECT_EQ(store->state(), answers[dayB]);
    EXPECT_EQ(stateChanges.count(), 2);
    EXPECT_EQ(store->lastError(), std::nullopt);
    EXPECT_EQ(cache.dayState(dayB), answers[dayB]);
    // One entry is for the cached copy, absorbed during load(), and the other for the fetched
    // state.
    EXPECT_EQ(cache.absorbed, (QStringList{dayB, dayB}));
    EXPECT_EQ(reminders.lastSeen, answers[dayB]);
    EXPECT_EQ(reminders.reconciled, 1); // awaited before the refresh ends

    const auto requests = backend.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].target, "/api/chat/day-state?date=2024-03-09");
    EXPECT_EQ(requests[0].header("authorization"), "Bearer tok-1");
}

TEST_F(DayStateStoreTest, ADayWithoutCacheClearsAnotherDayButKeepsTheSameOne) {
    auto store = makeStore();
    store->load(dayA);
    ASSERT_TRUE(settled(*store));
    // The first load stored dayA in the cache. Without this step the next load would find that
    // copy, and the case without a cache would not be tested.
    cache.clear();

    // The same day again, without a cached copy: what is shown stays, also
    // when the refresh then fails.
    backend.on("GET", "/api/chat/day-state", FakeBackend::Response::json(500, "{}"));
    store->load(dayA);
    EXPECT_EQ(store->state(), answers[dayA]);
    ASSERT_TRUE(settled(*store));
    EXPECT_EQ(store->state(), answers[dayA]);

    // The backend still answers 500 and dayB has no cached copy, so nothing can fill the state.
    // The date moves on all the same, and dayA must not stay visible under it.
    store->load(dayB);
    EXPECT_EQ(store->state(), std::nullopt);
    EXPECT_EQ(store->loadedDate(), dayB);
    ASSERT_TRUE(settled(*store));
    EXPECT_EQ(store->state(), std::nullopt);
    EXPECT_EQ(store->loadedDate(), dayB);
}

TEST_F(DayStateStoreTest, AnEqualAnswerNotifiesNobodyButStillFeedsTheCaches) {
    cache.put(answers[dayA], dayA);
    auto store = makeStore();
    store->load(dayA);
    // The spies start after load() has shown the cached day, so they count only what the fetched
    // answer causes.
    QSignalSpy stateChanges(store.get(), &DayStateStore::stateChanged);
    QSignalSpy dateChanges(store.get(), &DayStateStore::loadedDateChanged);
    ASSERT_TRUE(settled(*store));
    EXPECT_EQ(stateChanges.count(), 0);
    EXPECT_EQ(dateChanges.count(), 0);
    // The seeding through put() is not recorded, so this one entry is the store writing the
    // fetched state, even though it equals the cached one.
    EXPECT_EQ(cache.upserts, QStringList{dayA});
    EXPECT_EQ(cache.absorbed, (QStringList{dayA, dayA}));
    EXPECT_EQ(reminders.reconciled, 1);
}

TEST_F(DayStateStoreTest, ARejectedTokenIsHandedToSignOut) {
    LogCapture log;
    backend.on("GET", "/api/chat/day-state", FakeBackend::Response::json(401, "{}"));
    cache.put(answers[dayA], dayA);
    auto store = makeStore();
    int handed = 0;
    bool refreshingDuringHandOff = false;
    store->setOnUnauthorized([&]() -> QCoro::Task<> {
        // The handler suspends before it reads the flag. Had the store not awaited it, the refresh
        // could be over by then and the flag would read false.
        co_await QCoro::sleepFor(5ms);
        refreshingDuringHandOff = store->isRefreshing();
        ++handed;
    });

    store->load(dayA);
    ASSERT_TRUE(settled(*store));
    EXPECT_EQ(store->lastError(), QStringLiteral("unauthorized"));
    EXPECT_EQ(handed, 1);
    EXPECT_TRUE(refreshingDuringHandOff);
    // Losing the session does not blank the screen; the cached day stays.
    EXPECT_EQ(store->state(), answers[dayA]);
    EXPECT_TRUE(
        log.texts(QStringLiteral("com.kolvane.app.DayStateStore"))
            .contains(QStringLiteral("day-state 401 — bearer rejected, handing off to sign-out")));

    // No stored session is the same failure, without reaching the backend.
    keychain.remove();
    const std::size_t sent = backend.requestCount();
    store->load(dayA);
    ASSERT_TRUE(settled(*store));
    EXPECT_EQ(handed, 2);
    EXPECT_EQ(backend.requestCount(), sent);

    // Without a handler nothing else happens.
    store->setOnUnauthorized({});
    store->load(dayA);
    ASSERT_TRUE(settled(*store));
    EXPECT_EQ(store->lastError(), QStringLiteral("unauthorized"));
}

TEST_F(DayStateStoreTest, AFailedRefreshKeepsTheDayAndTheNextSuccessClearsTheError) {
    LogCapture log;
    cache.put(answers[dayA], dayA);
    backend.on("GET", "/api/chat/day-state",
               FakeBackend::Response::json(503, "{\"error\":\"maintenance\"}"));
    auto store = makeStore();
    store->load(dayA);
    ASSERT_TRUE(settled(*store));
    // The text gives the size of the body and not its content: {"error":"maintenance"} is 1 + 7 +
    // 1 + 13 + 1 = 23 bytes.
    const QString expected = QStringLiteral("server(status: 503, error: none, body: 23 bytes)");
    EXPECT_EQ(store->lastError(), expected);
    EXPECT_EQ(store->state(), answers[dayA]);
    EXPECT_TRUE(log.texts(QStringLiteral("com.kolvane.app.DayStateStore"))
                    .contains(QStringLiteral("day-state revalidate failed: ") + expected));
    // Reminders are reconciled from a fetched state only; the cached copy shown before the failure
    // does not count.
    EXPECT_EQ(reminders.reconciled, 0);

    // Marker 11 in place of 10 makes the second fetch distinguishable from the cached copy.
    answers[dayA] = dayWith(dayA, 11);
    serve([this](const std::string& date) {
        return FakeBackend::Response::json(200,
                                           bodyOf(answers.value(QString::fromStdString(date))));
    });
    store->load(dayA);
    EXPECT_EQ(store->lastError(), expected); // a load alone does not clear it
    ASSERT_TRUE(settled(*store));
    EXPECT_EQ(store->lastError(), std::nullopt);
    EXPECT_EQ(store->state(), answers[dayA]);

    // A body that is not a day at all is a decoding failure.
    backend.on("GET", "/api/chat/day-state", FakeBackend::Response::json(200, "[1]"));
    store->load(dayA);
    ASSERT_TRUE(settled(*store));
    // Only the prefix is compared, since the rest of the text is detail from the decoder.
    EXPECT_TRUE(store->lastError()->startsWith(QStringLiteral("decoding(")));
}

// The user moves from A to B while A is still being fetched; A's late answer
// must not replace B.
TEST_F(DayStateStoreTest, OnlyTheLoadAskedForLastLands) {
    serve([this](const std::string& date) {
        // Only dayA is held back, so dayB can overtake it.
        if (date == dayA.toStdString())
            gate.wait();
        return FakeBackend::Response::json(200,
                                           bodyOf(answers.value(QString::fromStdString(date))));
    });
    auto store = makeStore();
    store->load(dayA);
    // Waits until dayA's request is really at the backend. Otherwise the second load could come
    // before the first had sent anything, and there would be no late answer to test.
    ASSERT_TRUE(waitUntil([&] { return backend.requestCount() == 1; }));
    store->load(dayB);
    // The refresh counts as ended although dayA's fetch is still held, because the flag follows
    // the latest load.
    ASSERT_TRUE(settled(*store));
    EXPECT_EQ(store->state(), answers[dayB]);
    EXPECT_EQ(store->loadedDate(), dayB);

    // dayB has landed by now, so anything these spies count comes from dayA's late answer.
    QSignalSpy stateChanges(store.get(), &DayStateStore::stateChanged);
    QSignalSpy dateChanges(store.get(), &DayStateStore::loadedDateChanged);
    QSignalSpy refreshing(store.get(), &DayStateStore::isRefreshingChanged);
    gate.open();
    ASSERT_TRUE(waitUntil([&] { return cache.upserts.contains(dayA); }));
    // One reconciliation is dayB's and the second dayA's. Waiting for the second lets the late
    // answer run its whole course before the zero counts below are checked.
    ASSERT_TRUE(waitUntil([&] { return reminders.reconciled == 2; }));
    EXPECT_EQ(store->state(), answers[dayB]);
    EXPECT_EQ(store->loadedDate(), dayB);
    EXPECT_EQ(stateChanges.count(), 0);
    EXPECT_EQ(dateChanges.count(), 0);
    EXPECT_EQ(refreshing.count(), 0);
    // The late answer is still a good copy of A for the cache.
    EXPECT_EQ(cache.dayState(dayA), answers[dayA]);
}

TEST_F(DayStateStoreTest, StaysRefreshingUntilTheLatestLoadEnds) {
    serve([this](const std::string& date) {
        // Both loads of dayB are held while the dayA load between them goes through.
        if (date == dayB.toStdString())
            gate.wait();
        return FakeBackend::Response::json(200,
                                           bodyOf(answers.value(QString::fromStdString(date))));
    });
    auto store = makeStore();
    store->load(dayB);
    ASSERT_TRUE(waitUntil([&] { return backend.requestCount() == 1; }));
    store->load(dayA);
    // Waits for the state and not for the end of the refresh, so the next load can begin while
    // dayA's reconciliation is still sleeping. The end of that older load must not clear the flag.
    ASSERT_TRUE(waitUntil([&] { return store->state() == answers[dayA]; }));
    store->load(dayB);
    // The three requests are dayB, dayA and dayB again. The repeated day is fetched anew although
    // its first request is still open.
    ASSERT_TRUE(waitUntil([&] { return backend.requestCount() == 3; }));
    EXPECT_TRUE(store->isRefreshing());
    gate.open();
    ASSERT_TRUE(settled(*store));
    EXPECT_EQ(store->state(), answers[dayB]);
}

TEST_F(DayStateStoreTest, AChangeOfHistoryReloadsTheLoadedDay) {
    backend.on("POST", "/api/tools/log-weight", FakeBackend::Response::json(200, "{}"));
    auto store = makeStore();
    mutations.bump(); // nothing loaded yet: nothing to do
    // Gives a reaction queued on the event loop the chance to run before the test concludes that
    // there was none.
    QCoreApplication::processEvents();
    EXPECT_EQ(store->loadedDate(), std::nullopt);

    store->load(dayA);
    ASSERT_TRUE(settled(*store));
    // The new marker makes the reload visible. With the old one the wait further down would
    // succeed before any reload had happened.
    answers[dayA] = dayWith(dayA, 11);

    // A history-changing call through the real client bumps the signal.
    EndpointRequest logWeight;
    logWeight.path = QStringLiteral("/api/tools/log-weight");
    logWeight.method = HTTPMethod::POST;
    logWeight.body = QByteArray("{\"weightKg\":70.1}");
    // This flag is what turns a successful call into a history change; the store is not told about
    // the request in any other way here.
    logWeight.refreshesHistory = true;
    await(api.send(logWeight));
    ASSERT_TRUE(waitUntil([&] { return store->state() == answers[dayA]; }));
    EXPECT_EQ(backend.requests().back().target, "/api/chat/day-state?date=2024-03-08");
    EXPECT_TRUE(settled(*store));
}

TEST_F(DayStateStoreTest, SilentRevalidationFeedsOnlyTheCachesAndReminders) {
    LogCapture log;
    auto store = makeStore();
    store->load(dayA);
    ASSERT_TRUE(settled(*store));
    // Set up after the first load has settled. These four spies have to stay at zero through both
    // the successful and the rejected silent fetch.
    QSignalSpy stateChanges(store.get(), &DayStateStore::stateChanged);
    QSignalSpy dateChanges(store.get(), &DayStateStore::loadedDateChanged);
    QSignalSpy refreshing(store.get(), &DayStateStore::isRefreshingChanged);
    QSignalSpy errors(store.get(), &DayStateStore::lastErrorChanged);

    await(store->revalidateSilently(dayB));
    EXPECT_EQ(cache.dayState(dayB), answers[dayB]);
    EXPECT_EQ(reminders.lastSeen, answers[dayB]);
    EXPECT_EQ(store->state(), answers[dayA]);

    int handed = 0;
    store->setOnUnauthorized([&]() -> QCoro::Task<> {
        ++handed;
        co_return;
    });
    backend.on("GET", "/api/chat/day-state", FakeBackend::Response::json(401, "{}"));
    await(store->revalidateSilently(dayB));
    // Unlike load(), the silent path does not hand a 401 over to sign-out; the failure shows up
    // only in the log.
    EXPECT_EQ(handed, 0);
    EXPECT_TRUE(log.texts(QStringLiteral("com.kolvane.app.DayStateStore"))
                    .contains(QStringLiteral(
                        "silent day-state revalidate failed for 2024-03-09: unauthorized")));
    // Counts cannot be negative, so a sum of zero means that each of the four is zero.
    EXPECT_EQ(stateChanges.count() + dateChanges.count() + refreshing.count() + errors.count(), 0);
}

TEST_F(DayStateStoreTest, ReplacingTheGenderWritesThrough) {
    auto store = makeStore();
    // With no day loaded there is nothing to change, so the call neither creates a state nor
    // writes to the cache.
    store->setGender(DayGender::male);
    EXPECT_EQ(store->state(), std::nullopt);
    EXPECT_TRUE(cache.upserts.isEmpty());

    store->load(dayA);
    ASSERT_TRUE(settled(*store));
    QSignalSpy stateChanges(store.get(), &DayStateStore::stateChanged);
    store->setGender(DayGender::female); // the gender it already has
    // Replacing the gender notifies even when the value is the same, unlike a fetched answer that
    // equals the shown state.
    EXPECT_EQ(stateChanges.count(), 1);
    store->setGender(std::nullopt);
    EXPECT_EQ(stateChanges.count(), 2);
    EXPECT_EQ(store->state()->gender, std::nullopt);
    // The change reaches the cache under the loaded day without a fetch.
    EXPECT_EQ(cache.dayState(dayA)->gender, std::nullopt);
}

TEST_F(DayStateStoreTest, PlanEntryVerification) {
    DayState unplanned = answers[dayA];
    // A plan that is present but has no entries is a case of its own: it must not count as fully
    // verified merely because nothing in it is unverified.
    unplanned.plan->entries.clear();
    DayState allVerified = answers[dayA];
    // Entry 1 is me-2, the only unverified entry of the fixture, so this single change verifies
    // the whole plan.
    allVerified.plan->entries[1].verified = true;
    answers = {{dayA, unplanned}, {dayB, allVerified}};
    auto store = makeStore();
    EXPECT_FALSE(store->allPlanEntriesVerified());
    EXPECT_TRUE(store->unverifiedPlanEntryIds().isEmpty());

    store->load(dayA);
    ASSERT_TRUE(settled(*store));
    EXPECT_FALSE(store->allPlanEntriesVerified());

    // The cached copy of dayB still has me-2 unverified while the backend's copy does not, so one
    // load shows both results in turn.
    cache.put(dayStateFixture(), dayB);
    store->load(dayB);
    EXPECT_FALSE(store->allPlanEntriesVerified());
    EXPECT_EQ(store->unverifiedPlanEntryIds(), QList<QString>{QStringLiteral("me-2")});
    ASSERT_TRUE(settled(*store));
    EXPECT_TRUE(store->allPlanEntriesVerified());
    EXPECT_TRUE(store->unverifiedPlanEntryIds().isEmpty());
}

TEST_F(DayStateStoreTest, AStoreGoneBeforeTheAnswerIsLeftAlone) {
    serve([this](const std::string& date) {
        gate.wait();
        return FakeBackend::Response::json(200,
                                           bodyOf(answers.value(QString::fromStdString(date))));
    });
    auto store = makeStore();
    store->load(dayA);
    ASSERT_TRUE(waitUntil([&] { return backend.requestCount() == 1; }));
    // The store goes away while its request is held at the backend, so the answer can arrive only
    // after it is gone.
    store.reset();
    gate.open();
    // The answer arrives for nobody; nothing is written on its behalf.
    QTest::qWait(100);
    EXPECT_TRUE(cache.upserts.isEmpty());

    // A load whose task has not started yet never sends anything.
    auto other = makeStore();
    other->load(dayB);
    // The event loop has not run since load(), so the fetch task is still waiting to start.
    other.reset();
    QTest::qWait(50);
    // The one request is the first store's; the second store added none.
    EXPECT_EQ(backend.requestCount(), 1u);
}

TEST_F(DayStateStoreTest, ACachedCopyThatDoesNotDecodeCountsAsNone) {
    // This is well-formed JSON of the wrong shape, so it gets past the parser and fails only when
    // decoded as a day.
    cache.setStoredJson(dayA, "[\"not a day\"]");
    auto store = makeStore();
    store->load(dayA);
    EXPECT_EQ(store->state(), std::nullopt);
    // The failed copy is treated as missing throughout: it is neither shown nor offered to the
    // food cache.
    EXPECT_TRUE(cache.absorbed.isEmpty());
    ASSERT_TRUE(settled(*store));
    EXPECT_EQ(store->state(), answers[dayA]);
}

TEST(DayStateEndpointTest, TheDateIsTheOnlyQueryItem) {
    const Endpoint<DayState> withDate = Endpoints::dayState(QStringLiteral("2024-03-09"));
    EXPECT_EQ(withDate.path, QStringLiteral("/api/chat/day-state"));
    EXPECT_EQ(withDate.method, HTTPMethod::GET);
    EXPECT_EQ(withDate.query,
              (QList<URLQueryItem>{{QStringLiteral("date"), QStringLiteral("2024-03-09")}}));
    EXPECT_TRUE(withDate.requiresAuth);
    // A fetch marked as changing history would make the store reload the day it had just loaded,
    // and each reload would start the next.
    EXPECT_FALSE(withDate.refreshesHistory);
    EXPECT_FALSE(withDate.body.has_value());
    // Without a date the item is left out altogether, not sent with an empty value.
    EXPECT_TRUE(Endpoints::dayState().query.isEmpty());
}

// A change says which parts of the day it touched, so that a screen's model
// can pass over the rest; a state that comes back the same says nothing.
TEST(DayStatePartsTest, AChangeNamesThePartsOfTheDayItTouched) {
    using Part = DayStateStore::Part;
    // The base has one slot, so the slot case has an element to alter, and no plan or training
    // list, so that setting even an empty one is a change.
    DayState base;
    base.date = QStringLiteral("2024-03-01");
    base.slots_ = QList<DaySlotInstance>{DaySlotInstance{
        QStringLiteral("l"), DaySlotType::unknown, {}, {}, DaySlotState::upcoming, {}, {}, {}}};
    struct Case {
        const char* name;
        std::function<void(DayState&)> change;
        // The complete expected set. A case also fails when the comparison names a part that was
        // not touched.
        DayStateStore::Parts parts;
    };
    const QList<Case> cases = {
        {"nothing", [](DayState&) {}, {}},
        {"another day", [](DayState& d) { d.date = QStringLiteral("2024-03-02"); }, Part::day},
        {"a slot's state", [](DayState& d) { (*d.slots_)[0].state = DaySlotState::done; },
         Part::slotList},
        {"the plan", [](DayState& d) { d.plan = DayPlan(); }, Part::plan},
        {"settled", [](DayState& d) { d.daySettled = true; }, Part::progress},
        {"targets",
         [](DayState& d) {
             d.targets = DayMacros{2000, 120, 200, 60};
         },
         Part::targets},
        {"training", [](DayState& d) { d.training = QList<DayTrainingEntry>(); }, Part::training},
        {"gender", [](DayState& d) { d.gender = DayGender::female; }, Part::other},
        {"plan and settled",
         [](DayState& d) {
             // Parts combine as flags, so two changes in one step are both reported.
             d.plan = DayPlan();
             d.daySettled = true;
         },
         Part::plan | Part::progress},
    };
    for (const Case& entry : cases) {
        DayState after = base;
        entry.change(after);
        EXPECT_EQ(DayStateStore::changedParts(base, after), entry.parts) << entry.name;
    }
    // A state that appears or disappears is reported as a change of day alone, without listing its
    // parts; going from none to none reports nothing.
    EXPECT_EQ(DayStateStore::changedParts(std::nullopt, base), DayStateStore::Parts(Part::day));
    EXPECT_EQ(DayStateStore::changedParts(base, std::nullopt), DayStateStore::Parts(Part::day));
    EXPECT_EQ(DayStateStore::changedParts(std::nullopt, std::nullopt), DayStateStore::Parts());
}
