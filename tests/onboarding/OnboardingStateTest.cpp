/*
 * Checks how the onboarding record is read from the settings and written back. Loading accepts
 * older key names and missing optional fields, while a record it cannot decode is logged, removed
 * and reported as absent. Saving writes the current form, so one load and save converts an older
 * record. The tests put raw JSON under the store's key, call the store and then look at the
 * returned state, the JSON left behind and the captured log lines.
 */
#include "onboarding/OnboardingState.h"

#include "platform/Clock.h"
#include "platform/UserDefaults.h"
#include "support/LogCapture.h"
#include "support/QtPrinters.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const QString category = QStringLiteral("com.kolvane.app.OnboardingStateStore");

// A real settings file in a temporary folder, a clock standing still, and
// the store over both.
struct StoredRecord {
    // The order of the members matters: the settings need the folder's path, and the store is
    // built over the settings and the clock, so it comes last and is destroyed first.
    QTemporaryDir dir;
    UserDefaults defaults{dir.filePath(QStringLiteral("defaults"))};
    ManualClock clock{QDateTime(QDate(2026, 3, 1), QTime(8, 0), Qt::UTC)};
    OnboardingStateStore store{defaults, clock};

    void put(const QByteArray& json) { defaults.setData(OnboardingStateStore::key, json); }
    // A missing or unparsable record reads as an empty object, so contains gives false for it.
    QJsonObject stored() const {
        return QJsonDocument::fromJson(defaults.dataValue(OnboardingStateStore::key).value_or(""))
            .object();
    }
};

TEST(OnboardingStateTest, StoredRecordsReadLenientlyAndWriteBackInTheCurrentForm) {
    struct Case {
        const char* json;
        OnboardingStep step;
        bool seen;
        // Empty stands for a record without a result. A result that is present but unknown is a
        // different case: it makes the whole record unreadable.
        std::optional<QualifierResult> result;
        bool completed;
    };
    const Case cases[] = {
        {R"({"furthestStep":"qualifier","weLivedThisSeen":true,"qualifierResult":"passed",)"
         R"("seenAt":10,"completed":false})",
         OnboardingStep::qualifier, true, QualifierResult::passed, false},
        // Older names of the story step, and the older seen flag.
        {R"({"furthestStep":"founder","painMirrorAllConfirmed":true})", OnboardingStep::weLivedThis,
         true, std::nullopt, false},
        {R"({"furthestStep":"painMirror"})", OnboardingStep::weLivedThis, false, std::nullopt,
         false},
        // The current flag decides when both are there, even when false.
        {R"({"furthestStep":"demo","weLivedThisSeen":false,"painMirrorAllConfirmed":true})",
         OnboardingStep::demo, false, std::nullopt, false},
        // Nulls count as absent; unknown keys are ignored.
        {R"({"furthestStep":"finished","weLivedThisSeen":null,"qualifierResult":null,)"
         R"("completed":true,"extra":[1]})",
         OnboardingStep::finished, false, std::nullopt, true},
    };
    for (const Case& entry : cases) {
        StoredRecord world;
        world.put(entry.json);
        const std::optional<OnboardingState> loaded = world.store.load();
        // The checks below dereference the optional, so a failed load has to end the test here.
        ASSERT_TRUE(loaded) << entry.json;
        EXPECT_EQ(loaded->furthestStep, entry.step) << entry.json;
        EXPECT_EQ(loaded->weLivedThisSeen, entry.seen) << entry.json;
        EXPECT_EQ(loaded->qualifierResult, entry.result) << entry.json;
        EXPECT_EQ(loaded->completed, entry.completed) << entry.json;

        // Saves exactly what was read, so the differences between entry.json and the written
        // record come from the store's own format.
        world.store.save(*loaded);
        const QJsonObject written = world.stored();
        EXPECT_EQ(written.value(QStringLiteral("furthestStep")).toString(), toString(entry.step));
        // The older flag has been carried over into weLivedThisSeen before this point; writing it
        // again would keep two flags that could disagree.
        EXPECT_FALSE(written.contains(QStringLiteral("painMirrorAllConfirmed")));
        // An absent result leaves the key out, also for the record that was stored with an
        // explicit null.
        EXPECT_EQ(written.contains(QStringLiteral("qualifierResult")), entry.result.has_value());
        EXPECT_EQ(world.store.load(), loaded) << "round trip of " << entry.json;
    }
}

TEST(OnboardingStateTest, SeenAtCountsFromTheYear2001AndDefaultsToTheTimeOfReading) {
    StoredRecord world;
    // Half a second after the start of 2001 in UTC: 0.5 must come back as 500 ms, so the fraction
    // may not be cut off when reading.
    world.put(R"({"furthestStep":"welcome","seenAt":0.5})");
    EXPECT_EQ(world.store.load()->seenAt,
              QDateTime(QDate(2001, 1, 1), QTime(0, 0, 0, 500), Qt::UTC));

    world.put(R"({"furthestStep":"welcome"})");
    const std::optional<OnboardingState> undated = world.store.load();
    // The clock stands still, so the time of reading can be compared exactly.
    EXPECT_EQ(undated->seenAt, world.clock.now());
    world.store.save(*undated);
    // The clock's time lies 9190 days and 8 hours after the start of 2001, so the stored number is
    // 794044800.
    EXPECT_DOUBLE_EQ(
        world.stored().value(QStringLiteral("seenAt")).toDouble(),
        double(world.clock.now().toSecsSinceEpoch() - OnboardingState::referenceDateOffset));
}

TEST(OnboardingStateTest, AnUnreadableRecordIsLoggedRemovedAndThenSilent) {
    // The cases cover an unknown step, an unknown result, a missing step, values of the wrong
    // type, text that is not JSON, and JSON that is no object. One bad field is enough to lose the
    // whole record, even when its step is readable.
    const char* unreadable[] = {
        R"({"furthestStep":"lobby"})",
        R"({"furthestStep":"signIn","qualifierResult":"maybe"})",
        R"({})",
        R"({"furthestStep":"signIn","completed":"yes"})",
        R"({"furthestStep":3})",
        "not json",
        "[]",
    };
    for (const char* json : unreadable) {
        StoredRecord world;
        world.put(json);
        LogCapture logs;
        EXPECT_FALSE(world.store.load()) << json;
        const QStringList lines = logs.texts(category);
        // Ends the test unless there is exactly one line, because first() needs a list that is not
        // empty.
        ASSERT_EQ(lines.size(), 1) << json;
        EXPECT_TRUE(lines.first().startsWith(QStringLiteral("decode failed: "))) << json;
        EXPECT_TRUE(lines.first().endsWith(QStringLiteral(" \u2014 clearing"))) << json;
        EXPECT_FALSE(world.defaults.contains(OnboardingStateStore::key)) << json;
        // The first load removed the record, so this one finds nothing, which is an ordinary state
        // and is not logged.
        EXPECT_FALSE(world.store.load());
        EXPECT_EQ(logs.texts(category).size(), 1) << "a second load is silent";
    }
    // The loop checks only how the line begins and ends, since the middle depends on the kind of
    // failure. Here the full text is fixed for an unknown step.
    StoredRecord world;
    world.put(R"({"furthestStep":"lobby"})");
    LogCapture logs;
    world.store.load();
    EXPECT_EQ(logs.texts(category),
              QStringList{QStringLiteral("decode failed: Unknown StepKey raw value: lobby \u2014 "
                                         "clearing")});
}

TEST(OnboardingStateTest, LoadLogsWhatItReadAndClearAlwaysLogs) {
    StoredRecord world;
    LogCapture logs;
    EXPECT_FALSE(world.store.load());
    EXPECT_TRUE(logs.texts(category).isEmpty());

    world.put(R"({"furthestStep":"signIn","completed":true})");
    world.store.load();
    world.store.clear();
    // Clearing when nothing is stored logs the same line again, unlike loading, which stays silent
    // then.
    world.store.clear();
    EXPECT_EQ(logs.texts(category),
              (QStringList{QStringLiteral("loaded onboarding state: step=signIn completed=1"),
                           QStringLiteral("onboarding state cleared"),
                           QStringLiteral("onboarding state cleared")}));
    EXPECT_FALSE(world.defaults.contains(OnboardingStateStore::key));
}

} // namespace
