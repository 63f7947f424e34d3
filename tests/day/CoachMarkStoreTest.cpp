/*
 * Checks the coach mark store against the JSON entry it keeps in UserDefaults, and the anchors
 * that tell a tip where to point. The store reads its entry when it is built and writes it on the
 * first log and on a dismissal. To see whether a call writes, the tests remove the entry first and
 * look whether it is back afterwards.
 */
#include "day/CoachMarkStore.h"

#include "platform/UserDefaults.h"
#include "support/LogCapture.h"
#include "support/QtPrinters.h"

#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Only log lines of this category are counted; it must match the one the store logs under, or the
// lists come back empty.
const QString category = QStringLiteral("com.kolvane.app.CoachMarkStateStore");

// Each test gets its own directory, so no entry leaks into another. dir must stay before defaults:
// its path is needed to build defaults, and it is destroyed last.
struct Tips {
    QTemporaryDir dir;
    UserDefaults defaults{dir.filePath(QStringLiteral("defaults"))};

    QByteArray stored() const {
        // A missing entry reads as empty bytes.
        return defaults.dataValue(CoachMarkStateStore::key).value_or(QByteArray());
    }
};

TEST(CoachMarkStoreTest, TheTipShowsAfterTheFirstLogAndIsDismissedForGood) {
    Tips world;
    auto store = std::make_unique<CoachMarkStore>(world.defaults);
    EXPECT_FALSE(store->hasEverLogged());
    EXPECT_FALSE(store->activeStep());

    QSignalSpy logged(store.get(), &CoachMarkStore::hasEverLoggedChanged);
    store->noteFirstLog();
    // Compared byte for byte, so the order of the keys and the spacing count as well.
    EXPECT_EQ(world.stored(), QByteArray(R"({"shown":[],"hasEverLogged":true})"));
    world.defaults.remove(CoachMarkStateStore::key);
    store->noteFirstLog();
    EXPECT_EQ(logged.size(), 1);
    EXPECT_FALSE(world.defaults.contains(CoachMarkStateStore::key)) << "the second note writes";

    QSignalSpy active(store.get(), &CoachMarkStore::activeStepChanged);
    // Called twice: the second call finds the tip active and must not signal again.
    store->activateDailyPlanTipIfNeeded();
    store->activateDailyPlanTipIfNeeded();
    EXPECT_EQ(store->activeStep(), CoachMarkStep::dailyPlanAfterFirstLog);
    EXPECT_EQ(active.size(), 1);
    EXPECT_FALSE(world.defaults.contains(CoachMarkStateStore::key)) << "activation is not saved";

    store->dismissActiveStep();
    EXPECT_FALSE(store->activeStep());
    EXPECT_EQ(world.stored(),
              QByteArray(R"({"shown":["dailyPlanAfterFirstLog"],"hasEverLogged":true})"));
    world.defaults.remove(CoachMarkStateStore::key);
    store->dismissActiveStep();
    EXPECT_FALSE(world.defaults.contains(CoachMarkStateStore::key)) << "nothing to dismiss";

    // A new store (the next shell) starts without the tip and keeps it away.
    world.defaults.setData(CoachMarkStateStore::key,
                           R"({"shown":["dailyPlanAfterFirstLog"],"hasEverLogged":true})");
    store = std::make_unique<CoachMarkStore>(world.defaults);
    EXPECT_TRUE(store->hasEverLogged());
    // The step is listed under shown, which keeps the tip away although a log was noted.
    store->activateDailyPlanTipIfNeeded();
    EXPECT_FALSE(store->activeStep());
}

TEST(CoachMarkStoreTest, AnEntryThatDoesNotReadIsRemovedAndTheStoreStartsEmpty) {
    // In turn: an unknown step, a missing flag, a string in place of the list, a number in place
    // of the boolean, and JSON that breaks off. One bad part rejects the whole entry.
    const char* unreadable[] = {
        R"({"shown":["somethingElse"],"hasEverLogged":true})",
        R"({"shown":[]})",
        R"({"shown":"dailyPlanAfterFirstLog","hasEverLogged":true})",
        R"({"shown":[],"hasEverLogged":1})",
        "{",
    };
    for (const char* json : unreadable) {
        Tips world;
        world.defaults.setData(CoachMarkStateStore::key, json);
        // Capturing has to begin before the store is built, because the entry is read and logged
        // in its constructor.
        LogCapture logs;
        CoachMarkStore store(world.defaults);
        EXPECT_FALSE(store.hasEverLogged()) << json;
        EXPECT_TRUE(store.shown().isEmpty()) << json;
        EXPECT_FALSE(world.defaults.contains(CoachMarkStateStore::key)) << json;
        const QStringList lines = logs.texts(category);
        ASSERT_EQ(lines.size(), 1) << json;
        EXPECT_TRUE(lines.first().startsWith(QStringLiteral("decode failed: "))) << json;
    }
    Tips world;
    // The keys stand in the other order here, and the entry still loads.
    world.defaults.setData(CoachMarkStateStore::key, R"({"hasEverLogged":false,"shown":[]})");
    LogCapture logs;
    CoachMarkStore store(world.defaults);
    EXPECT_EQ(logs.texts(category), QStringList{QStringLiteral("loaded: shown=0 hasEverLogged=0")});
}

TEST(CoachMarkStoreTest, AnchorsFollowTheLifeOfTheirTarget) {
    CoachMarkAnchors anchors;
    QSignalSpy changed(&anchors, &CoachMarkAnchors::changed);
    auto target = std::make_unique<QObject>();
    anchors.publish(CoachMarkStep::dailyPlanAfterFirstLog, target.get());
    EXPECT_EQ(anchors.target(CoachMarkStep::dailyPlanAfterFirstLog), target.get());
    target.reset();
    EXPECT_EQ(anchors.target(CoachMarkStep::dailyPlanAfterFirstLog), nullptr);
    EXPECT_TRUE(anchors.isEmpty());
    // One signal for publishing the target and one for its destruction.
    EXPECT_EQ(changed.size(), 2);
}

TEST(CoachMarkStoreTest, ATipTargetFollowsTheActiveTipAndOutlivesNoStore) {
    Tips tips;
    auto store = std::make_unique<CoachMarkStore>(tips.defaults);
    const CoachMarkTipTarget pointAt = store->tipTarget();
    QObject eyebrow;
    // Handed over before any tip shows: published once one does, withdrawn
    // when it is dismissed.
    pointAt(&eyebrow);
    EXPECT_TRUE(store->anchors().isEmpty());
    store->activateDailyPlanTipIfNeeded();
    EXPECT_EQ(store->anchors().target(CoachMarkStep::dailyPlanAfterFirstLog), &eyebrow);
    store->dismissActiveStep();
    EXPECT_TRUE(store->anchors().isEmpty());
    // Once the store is gone the target does nothing.
    store.reset();
    QObject other;
    // The callback is used after its store has gone; it only has to return without reaching for
    // the store.
    pointAt(&other);
}

} // namespace
