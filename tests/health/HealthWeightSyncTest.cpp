/*
 * Pins down what the health service and the weight sync do when the health store is unavailable:
 * status stays put, a direct write throws, and switching sync on fails without leaving a trace in
 * the settings. The second test starts from settings that already say "on" and checks what
 * disable() stores and removes.
 */
#include "health/HealthKitService.h"
#include "health/HealthWeightSyncStore.h"
#include "platform/UserDefaults.h"
#include "support/AppDataSandbox.h"
#include "support/Await.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

// The health gate and the weight sync switch over the store Linux has: none.

namespace {

// Order matters: path is built from sandbox, and service keeps a pointer to store, so each must be
// declared after what it uses.
struct HealthWorld {
    AppDataSandbox sandbox;
    QString path = sandbox.path("data/UserDefaults.cbor");
    UnavailableHealthStore store;
    HealthKitService service{&store};
};

} // namespace

TEST(HealthWeightSyncTest, WithoutAHealthStoreNothingIsGrantedWrittenOrImported) {
    HealthWorld world;
    QSignalSpy status(&world.service, &HealthKitService::shareStatusChanged);
    EXPECT_FALSE(world.service.isHealthAvailable());
    for (int i = 0; i < 3; ++i)
        world.service.refreshShareStatus();
    await(world.service.requestWeightAccess());
    EXPECT_EQ(world.service.shareStatus(), HealthShareStatus::unavailable);
    EXPECT_EQ(status.count(), 0);
    // A direct write reports the missing store by throwing. The export through the sync store
    // further down completes quietly instead, as sync is off.
    EXPECT_THROW(await(world.service.writeWeightSample(72.46, QDateTime::currentDateTimeUtc())),
                 std::exception);

    UserDefaults defaults(world.path);
    HealthWeightSyncStore sync(&world.service, &defaults);
    EXPECT_FALSE(sync.isEnabled());
    EXPECT_FALSE(await(sync.enable())); // the switch springs back
    EXPECT_FALSE(await(sync.enable()));
    // A failed enable() leaves the key absent and does not store false.
    EXPECT_FALSE(defaults.contains(HealthWeightSyncStore::enabledKey));
    await(sync.syncIfEnabled());
    await(sync.exportLoggedWeight(72.4, QDateTime::currentDateTimeUtc()));
    EXPECT_EQ(sync.importedTick(), 0);
}

TEST(HealthWeightSyncTest, DisableStoresOffAndForgetsTheAnchorEveryTime) {
    HealthWorld world;
    {
        // The inner scope destroys the writing UserDefaults before the same file is opened again,
        // so the sync store starts from settings read back from disk.
        UserDefaults defaults(world.path);
        defaults.setBool(HealthWeightSyncStore::enabledKey, true);
        defaults.setString(HealthWeightSyncStore::anchorKey, "anchor");
    }
    UserDefaults defaults(world.path);
    HealthWeightSyncStore sync(&world.service, &defaults);
    QSignalSpy enabled(&sync, &HealthWeightSyncStore::isEnabledChanged);
    EXPECT_TRUE(sync.isEnabled());
    await(sync.syncIfEnabled()); // ends at once: no store to read
    EXPECT_EQ(sync.importedTick(), 0);

    sync.disable();
    EXPECT_FALSE(sync.isEnabled());
    EXPECT_EQ(enabled.count(), 1);
    // The switch is kept as an explicit false, while the anchor's key is removed altogether.
    EXPECT_EQ(defaults.boolValue(HealthWeightSyncStore::enabledKey), false);
    EXPECT_FALSE(defaults.contains(HealthWeightSyncStore::anchorKey));

    // With sync already off, disable() sends no second change signal, so the count stays at 1, yet
    // it still drops an anchor that has turned up since.
    defaults.setString(HealthWeightSyncStore::anchorKey, "again");
    sync.disable();
    EXPECT_EQ(enabled.count(), 1);
    EXPECT_FALSE(defaults.contains(HealthWeightSyncStore::anchorKey));
}
