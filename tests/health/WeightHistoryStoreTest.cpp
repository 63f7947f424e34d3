/*
 * Runs the history store against a fake backend and a cache file in a sandbox. A store takes its
 * starting list from the cache, refresh() replaces both the list and the cached copy with the
 * backend's answer, and removeSamples() edits both. The tests check the list in memory and the
 * cache separately, because either could change without the other. Where timing matters, a Gate
 * holds the backend's answer until the test has made its other calls.
 */
#include "health/WeightHistoryStore.h"

#include "cache/LocalCache.h"
#include "platform/Clock.h"
#include "platform/UserDefaults.h"
#include "support/Await.h"
#include "support/BackendFixture.h"
#include "support/Gate.h"
#include "support/LogCapture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <atomic>

// The history store over the real client, the fake backend and a real cache.

namespace {

const std::string kRoute = "/api/tools/get-weight-history";

// The samples here share one loggedAt, so the order a test expects comes from the list itself and
// not from sorting by time.
DayState::WeightSample sample(const std::optional<QString>& id, double kg) {
    DayState::WeightSample s;
    s.id = id;
    s.weightKg = kg;
    s.loggedAt = QStringLiteral("2025-03-01T08:00:00Z");
    return s;
}

// Builds the fake answer with the sample's own toJson(), so the body has the same field names as
// the type under test.
std::string array(const QList<DayState::WeightSample>& samples) {
    QJsonArray list;
    for (const auto& s : samples)
        list.append(s.toJson());
    return QJsonDocument(list).toJson(QJsonDocument::Compact).toStdString();
}

// Refreshes and then marks `ended`; the arguments live in the coroutine's frame.
QCoro::Task<> refreshThenMark(WeightHistoryStore* store, bool* ended) {
    // The frame holds copies of the two pointers, not of what they point to, so the store and the
    // flag must outlive the refresh. The tests wait for the flag before they leave scope.
    co_await store->refresh();
    *ended = true;
}

// Shows a missing id as "-", which lets one string list check both order and absent ids.
QStringList ids(const QList<DayState::WeightSample>& samples) {
    QStringList out;
    for (const auto& s : samples)
        out << s.id.value_or(QStringLiteral("-"));
    return out;
}

class WeightHistoryStoreTest : public ::testing::Test, public BackendFixture {
protected:
    WeightHistoryStoreTest() { signIn(); }

    // The cache is handed the defaults and the clock, so both must be declared before it.
    UserDefaults defaults{sandbox.path(QStringLiteral("data/UserDefaults.cbor"))};
    ManualClock clock{QDateTime(QDate(2025, 3, 10), QTime(7, 30), Qt::UTC)};
    LocalCache cache{sandbox.path(QStringLiteral("data/LocalCache.store")), &defaults, clock};
};

} // namespace

TEST_F(WeightHistoryStoreTest, StartsFromTheOnDeviceCopyOnlyWhenItHoldsWeighIns) {
    {
        WeightHistoryStore store(&api, &cache);
        EXPECT_TRUE(store.history().isEmpty());
        EXPECT_FALSE(store.hasLoaded());
    }
    // A saved empty list counts the same as no copy at all: the new store still says it has not
    // loaded.
    cache.saveWeightHistory({});
    {
        WeightHistoryStore store(&api, &cache);
        EXPECT_FALSE(store.hasLoaded());
    }
    cache.saveWeightHistory({sample("a", 80), sample("b", 81)});
    WeightHistoryStore store(&api, &cache);
    EXPECT_TRUE(store.hasLoaded());
    EXPECT_EQ(ids(store.history()), (QStringList{"a", "b"}));
}

TEST_F(WeightHistoryStoreTest, ARefreshReplacesTheHistoryInTheBackendsOrderAndStoresIt) {
    // "z" comes before "a" so that sorting by id anywhere on the way would show.
    backend.on("POST", kRoute,
               FakeBackend::Response::json(200, array({sample("z", 70), sample("a", 71)})));
    WeightHistoryStore store(&api, &cache);
    QSignalSpy changed(&store, &WeightHistoryStore::historyChanged);
    await(store.refresh());
    EXPECT_EQ(ids(store.history()), (QStringList{"z", "a"}));
    EXPECT_TRUE(store.hasLoaded());
    EXPECT_FALSE(store.refreshing());
    EXPECT_EQ(changed.count(), 1);
    // Read back through the cache, because the store's own list would look right even if nothing
    // had been written.
    EXPECT_EQ(ids(cache.loadWeightHistory().value()), (QStringList{"z", "a"}));
    const auto sent = backend.requests();
    ASSERT_EQ(sent.size(), 1u);
    // Compares the whole body, so a key besides the limit would fail too.
    EXPECT_EQ(QJsonDocument::fromJson(sent[0].bodyBytes()).object(),
              (QJsonObject{{"limit", WeightHistoryStore::historyLimit}}));

    // An empty answer empties it, and counts as loaded.
    backend.on("POST", kRoute, FakeBackend::Response::json(200, "[]"));
    await(store.refresh());
    EXPECT_TRUE(store.history().isEmpty());
    // The expected value is a present but empty list, not nullopt: the empty answer overwrites the
    // old copy instead of leaving "z" and "a" behind.
    EXPECT_EQ(cache.loadWeightHistory(), QList<DayState::WeightSample>{});
}

TEST_F(WeightHistoryStoreTest, AFailedRefreshKeepsWhatWasShownAndLogsOnce) {
    cache.saveWeightHistory({sample("a", 80)});
    WeightHistoryStore store(&api, &cache);
    // One pass fails on the status, the other on a 200 whose body is an object where a list is
    // needed. Both must end in the same state.
    for (const auto& [status, body] :
         {std::pair{500, std::string("{}")}, std::pair{200, std::string("{\"not\":\"a list\"}")}}) {
        backend.on("POST", kRoute, FakeBackend::Response::json(status, body));
        // Created anew in each pass, so the single line expected below belongs to this refresh
        // alone.
        LogCapture logs;
        await(store.refresh());
        EXPECT_EQ(ids(store.history()), (QStringList{"a"}));
        EXPECT_TRUE(store.hasLoaded());
        EXPECT_FALSE(store.refreshing());
        const QStringList lines = logs.texts("com.kolvane.app.WeightHistoryStore");
        ASSERT_EQ(lines.size(), 1);
        EXPECT_TRUE(lines[0].startsWith("weight-history refresh failed: "));
    }
    EXPECT_EQ(ids(cache.loadWeightHistory().value()), (QStringList{"a"}));
}

TEST_F(WeightHistoryStoreTest, RefreshesAskedForDuringOneRunOnceMoreAfterIt) {
    Gate first;
    std::atomic<int> served{0};
    backend.on("POST", kRoute, [&](const FakeBackend::Request&) {
        // Counted before the wait, so served == 1 tells the test that the first request has
        // arrived and is being held.
        if (++served == 1) {
            first.wait();
            return FakeBackend::Response::json(200, array({sample("old", 80)}));
        }
        return FakeBackend::Response::json(200, array({sample("new", 79)}));
    });
    WeightHistoryStore store(&api, &cache);
    OwnedTask running = store.refresh();
    ASSERT_TRUE(waitUntil([&] { return served == 1; }));
    EXPECT_TRUE(store.refreshing());
    bool secondEnded = false;
    bool thirdEnded = false;
    // QCoro tasks start at once, so both asks have reached the store when these two calls return.
    // Dropping the returned task does not cancel the coroutine.
    refreshThenMark(&store, &secondEnded);
    refreshThenMark(&store, &thirdEnded);
    EXPECT_FALSE(secondEnded); // it waits rather than returning with the old answer
    first.open();
    ASSERT_TRUE(waitUntil([&] { return secondEnded && thirdEnded; }));
    EXPECT_EQ(served, 2); // the two asks share one follow-up
    EXPECT_EQ(ids(store.history()), (QStringList{"new"}));
    EXPECT_FALSE(store.refreshing());
}

TEST_F(WeightHistoryStoreTest, RemovingDropsOnlyMatchingIdsAndRewritesTheCopy) {
    cache.saveWeightHistory({sample("a", 80), sample(std::nullopt, 81), sample("b", 82)});
    WeightHistoryStore store(&api, &cache);
    QSignalSpy changed(&store, &WeightHistoryStore::historyChanged);

    // Deletes the stored copy while the store keeps its list in memory. Whatever the cache returns
    // from here on was written by removeSamples().
    defaults.remove(LocalCache::weightHistoryKey);
    store.removeSamples({});
    EXPECT_EQ(changed.count(), 0);
    EXPECT_FALSE(cache.loadWeightHistory().has_value()); // nothing written

    // An id that matches nothing still signals and rewrites the full list; only an empty set of
    // ids is a no-op.
    store.removeSamples({"nope"});
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(ids(cache.loadWeightHistory().value()), (QStringList{"a", "-", "b"}));

    // "-" is how ids() prints a missing id. Passing it as a real id shows that a sample without an
    // id is not matched by it.
    store.removeSamples({"a", "b", "-"});
    EXPECT_EQ(ids(store.history()), (QStringList{"-"}));
    EXPECT_EQ(ids(cache.loadWeightHistory().value()), (QStringList{"-"}));
}

TEST_F(WeightHistoryStoreTest, SignOutForgetsTheHistoryAndDropsAnAnswerStillOnItsWay) {
    cache.saveWeightHistory({sample("mine", 80)});
    WeightHistoryStore store(&api, &cache);
    Gate answer;
    backend.on("POST", kRoute, [&](const FakeBackend::Request&) {
        answer.wait();
        return FakeBackend::Response::json(200, array({sample("mine", 80)}));
    });
    bool ended = false;
    refreshThenMark(&store, &ended);
    // Wait until the backend has the request, so that the wipe happens with an answer pending and
    // not before the refresh was sent.
    ASSERT_TRUE(waitUntil([&] { return backend.requests().size() == 1; }));

    // The wipe is called on the cache, yet the store is empty on the next line, without the event
    // loop being run in between.
    EXPECT_TRUE(cache.wipeAll());
    EXPECT_TRUE(store.history().isEmpty());
    EXPECT_FALSE(store.hasLoaded());
    answer.open();
    ASSERT_TRUE(waitUntil([&] { return ended; }));
    EXPECT_TRUE(store.history().isEmpty());
    EXPECT_FALSE(cache.loadWeightHistory().has_value());
    // The late answer left no copy behind. A removal with a non-empty set of ids still writes, so
    // the cache now holds an empty list instead of nothing.
    store.removeSamples({"x"});
    EXPECT_EQ(cache.loadWeightHistory(), QList<DayState::WeightSample>{});
}
