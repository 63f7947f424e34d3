/*
 * Runs two launches of the app over one set of files to check that a fetched day outlives a
 * restart. The first launch loads the day from the fake backend, which fills the day cache and the
 * food cache; the second gets only errors from the backend and has to show the day from disk.
 */
#include "cache/LocalDayStateCache.h"

#include "cache/LocalCache.h"
#include "cache/LocalFoodCache.h"
#include "day/DayStateFixture.h"
#include "day/DayStateStore.h"
#include "net/APIClient.h"
#include "net/RestMutationSignal.h"
#include "platform/Clock.h"
#include "platform/UserDefaults.h"
#include "support/AppDataSandbox.h"
#include "support/Await.h"
#include "support/BackendFixture.h"
#include "support/FakeBackend.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

const QString kDay = QStringLiteral("2024-03-09");

// One launch of the app: the cache over the files in the sandbox, and a day
// store over it.
struct Launch {
    Launch(const AppDataSandbox& sandbox, APIClient* api)
        : defaults(sandbox.path(QStringLiteral("data/UserDefaults.cbor")))
        , cache(sandbox.path(QStringLiteral("data/com.kolvane.app/LocalCache.store")), &defaults,
                clock)
        , foods(&cache, api)
        , dayCache(&cache, &foods)
        , store(api, &dayCache, &mutations) {}

    // Members are built in this order and destroyed in reverse, so clock has to come before cache,
    // and mutations before store, although the constructor doesn't name either in its initialiser
    // list.
    UserDefaults defaults;
    SystemClock clock;
    LocalCache cache;
    LocalFoodCache foods;
    LocalDayStateCache dayCache;
    RestMutationSignal mutations;
    DayStateStore store;
};

class LocalDayStateCacheTest : public ::testing::Test, public BackendFixture {
protected:
    LocalDayStateCacheTest() { signIn(QStringLiteral("tok-1"), QStringLiteral("user-1")); }
};

TEST_F(LocalDayStateCacheTest, TheDayStoreShowsTheLastFetchedDayAtOnceAfterARestart) {
    const DayState served = decodeDayState(fixtureWith(QStringLiteral("date"), kDay));
    ASSERT_TRUE(served.plan && !served.plan->entries.isEmpty());
    backend.on("GET", "/api/chat/day-state",
               FakeBackend::Response::json(200, JsonWriter::encode(served.toJson()).toStdString()));
    {
        Launch first(sandbox, &api);
        first.store.load(kDay);
        ASSERT_TRUE(waitUntil([&] { return first.store.state() == served; }));
        // Waits for the refresh to end too, so the launch is not torn down in the middle of one.
        ASSERT_TRUE(waitUntil([&] { return !first.store.isRefreshing(); }));
        // The plan's foods were remembered with the day's key.
        ASSERT_FALSE(first.foods.foods().isEmpty());
        EXPECT_EQ(first.foods.foods().at(0).lastUsed, kDay);
    }

    // Next launch, with the backend failing: the cached day shows at once.
    backend.on("GET", "/api/chat/day-state", FakeBackend::Response::json(500, "{}"));
    Launch second(sandbox, &api);
    EXPECT_FALSE(second.foods.foods().isEmpty());
    second.store.load(kDay);
    // Checked straight after load, with no wait, so the state can only come from the cache.
    EXPECT_EQ(second.store.state(), served);
    EXPECT_EQ(second.cache.dayState(kDay), served);
    ASSERT_TRUE(waitUntil([&] { return !second.store.isRefreshing(); }));
    // The failed refresh has ended by now and must not have cleared the day.
    EXPECT_EQ(second.store.state(), served);
}

} // namespace
