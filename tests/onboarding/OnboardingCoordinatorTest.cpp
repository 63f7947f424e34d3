/*
 * Checks how the onboarding funnel moves between its steps and what each move leaves in the
 * settings. A coordinator reads the stored record when it is built, so a test puts its JSON first
 * and constructs the coordinator afterwards. Moves then go through advance, goTo, resetToWelcome
 * or finish, and the record is read back as JSON. Several tests delete the record between two
 * calls: if the key is there again, the later call wrote it.
 */
#include "onboarding/OnboardingCoordinator.h"

#include "platform/Clock.h"
#include "platform/UserDefaults.h"
#include "support/LogCapture.h"
#include "support/QtPrinters.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using Step = OnboardingCoordinator::Step;

const QString funnelLog = QStringLiteral("com.kolvane.app.Onboarding");

// The settings file stands in a temporary folder and records its writes, so
// that a test sees each save.
struct Funnel {
    QTemporaryDir dir;
    // The path comes from dir, so dir has to be declared first: members are built in declaration
    // order. They are destroyed in reverse, so the folder outlives the settings object.
    UserDefaults defaults{dir.filePath(QStringLiteral("defaults"))};
    ManualClock clock{QDateTime(QDate(2026, 3, 1), QTime(8, 0), Qt::UTC)};

    void put(const QByteArray& json) { defaults.setData(OnboardingStateStore::key, json); }
    // Gives an empty object when the key is missing or its bytes are not a JSON object. A lookup
    // then yields an empty string or false, so a test that expects false here does not prove that
    // a record exists.
    QJsonObject stored() const {
        return QJsonDocument::fromJson(defaults.dataValue(OnboardingStateStore::key).value_or(""))
            .object();
    }
};

TEST(OnboardingCoordinatorTest, AFirstStartWritesNothingUntilTheFirstMove) {
    Funnel world;
    LogCapture logs;
    OnboardingCoordinator funnel(world.defaults, world.clock);
    EXPECT_EQ(funnel.step(), Step::welcome);
    EXPECT_TRUE(funnel.isMovingForward());
    // Building the coordinator must not create a record; the first one appears with the advance
    // below.
    EXPECT_FALSE(world.defaults.contains(OnboardingStateStore::key));
    EXPECT_TRUE(logs.texts(funnelLog).isEmpty());

    funnel.advance();
    EXPECT_EQ(funnel.step(), Step::demo);
    EXPECT_EQ(world.stored().value(QStringLiteral("furthestStep")).toString(), "demo");
}

TEST(OnboardingCoordinatorTest, AStoredRecordResumesAtItsStepOrAtFinished) {
    struct Case {
        const char* json;
        Step step;
        // The step named in the log line is the stored one, which can differ from the step shown:
        // a completed record at signIn logs signIn while the funnel stands at finished. Older
        // names are logged in their current form, so founder appears as weLivedThis.
        const char* logged;
    };
    const Case cases[] = {
        {R"({"furthestStep":"qualifier","completed":false})", Step::qualifier, "qualifier"},
        {R"({"furthestStep":"signIn","completed":true,"weLivedThisSeen":true})", Step::finished,
         "signIn"},
        {R"({"furthestStep":"founder"})", Step::weLivedThis, "weLivedThis"},
    };
    for (const Case& entry : cases) {
        Funnel world;
        world.put(entry.json);
        // The raw bytes are kept rather than the parsed fields, so that even a rewrite with the
        // same meaning would be noticed. The founder record would change its text if it were saved
        // again.
        const QByteArray before = world.defaults.dataValue(OnboardingStateStore::key).value();
        LogCapture logs;
        OnboardingCoordinator funnel(world.defaults, world.clock);
        EXPECT_EQ(funnel.step(), entry.step) << entry.json;
        EXPECT_EQ(logs.texts(funnelLog),
                  QStringList{QStringLiteral("resumed at step=%1").arg(entry.logged)})
            << entry.json;
        EXPECT_EQ(world.defaults.dataValue(OnboardingStateStore::key).value(), before)
            << "resuming saves nothing";
    }
}

TEST(OnboardingCoordinatorTest, EveryMoveSetsTheDirectionAndSavesTheStep) {
    struct Case {
        Step from;
        Step to;
        bool forward;
    };
    const Case cases[] = {
        {Step::qualifier, Step::qualifierRejected, true},
        {Step::welcome, Step::welcome, true}, // the same step counts as forward
        {Step::signIn, Step::demo, false},
        {Step::welcome, Step::signIn, true},
        {Step::notificationsRationale, Step::welcome, false},
    };
    for (const Case& entry : cases) {
        Funnel world;
        world.put(QStringLiteral(R"({"furthestStep":"%1"})").arg(toString(entry.from)).toUtf8());
        OnboardingCoordinator funnel(world.defaults, world.clock);
        // The record has served to place the funnel at the starting step. With it gone, whatever
        // is stored after goTo was written by goTo, even when both steps are the same.
        world.defaults.remove(OnboardingStateStore::key);
        QSignalSpy steps(&funnel, &OnboardingProgress::stepChanged);
        funnel.goTo(entry.to);
        EXPECT_EQ(funnel.isMovingForward(), entry.forward) << qPrintable(toString(entry.to));
        EXPECT_EQ(funnel.step(), entry.to);
        // Going to the current step emits no change signal, yet it still sets the direction and
        // saves.
        EXPECT_EQ(steps.size(), entry.from == entry.to ? 0 : 1);
        // Saved even when the step stays.
        EXPECT_EQ(world.stored().value(QStringLiteral("furthestStep")).toString(),
                  toString(entry.to));
    }
}

TEST(OnboardingCoordinatorTest, AdvanceFollowsTheTableAndStopsAtFinished) {
    Funnel world;
    OnboardingCoordinator funnel(world.defaults, world.clock);
    QList<Step> visited;
    // Six moves lead from welcome to finished. The rejected screen is not on this path; it is
    // reached by goTo and leads back to welcome.
    for (int i = 0; i < 6; ++i) {
        funnel.advance();
        visited.append(funnel.step());
    }
    EXPECT_EQ(visited, (QList<Step>{Step::demo, Step::weLivedThis, Step::qualifier, Step::signIn,
                                    Step::notificationsRationale, Step::finished}));
    EXPECT_EQ(OnboardingCoordinator::next(Step::qualifierRejected), Step::welcome);

    world.defaults.remove(OnboardingStateStore::key);
    // Moving back and then on to finished leaves the direction forward by a real move, and the
    // flag read below is compared with its value after the extra advance.
    funnel.goTo(Step::signIn); // backwards
    funnel.goTo(Step::finished);
    // Clears what the two moves saved, so the last check can tell that advance at finished writes
    // nothing.
    world.defaults.remove(OnboardingStateStore::key);
    const bool forward = funnel.isMovingForward();
    funnel.advance();
    EXPECT_EQ(funnel.step(), Step::finished);
    EXPECT_EQ(funnel.isMovingForward(), forward);
    EXPECT_FALSE(world.defaults.contains(OnboardingStateStore::key)) << "advance at finished";
}

TEST(OnboardingCoordinatorTest, TheStorySeenFlagIsSavedOnlyWhenItChanges) {
    Funnel world;
    OnboardingCoordinator funnel(world.defaults, world.clock);
    QSignalSpy seen(&funnel, &OnboardingCoordinator::weLivedThisSeenChanged);
    funnel.markWeLivedThisSeen(true);
    EXPECT_TRUE(world.stored().value(QStringLiteral("weLivedThisSeen")).toBool());
    // With the record removed, setting the flag to the value it already has must leave the key
    // absent. The later change to false writes again, which makes two signals for three calls.
    world.defaults.remove(OnboardingStateStore::key);
    funnel.markWeLivedThisSeen(true);
    EXPECT_FALSE(world.defaults.contains(OnboardingStateStore::key));
    funnel.markWeLivedThisSeen(false);
    EXPECT_FALSE(world.stored().value(QStringLiteral("weLivedThisSeen")).toBool());
    EXPECT_EQ(seen.size(), 2);
}

TEST(OnboardingCoordinatorTest, ResetStartsAFreshRecordAndFinishCompletesIt) {
    Funnel world;
    // A stored seen flag and an old seenAt give the reset something to replace; a record that
    // merely had its step changed would keep both.
    world.put(R"({"furthestStep":"qualifier","weLivedThisSeen":true,"seenAt":5})");
    OnboardingCoordinator funnel(world.defaults, world.clock);
    funnel.setQualifierResult(QualifierResult::rejected);
    funnel.goTo(Step::qualifierRejected);
    EXPECT_EQ(world.stored().value(QStringLiteral("qualifierResult")).toString(), "rejected");

    // The clock moves on after the coordinator was built, so the seenAt expected below can only
    // come from the time of the reset, not from the stored 5 or from construction.
    world.clock.advance(60'000);
    // Capturing starts after construction, so the line about resuming at qualifier is not among
    // the two expected at the end.
    LogCapture logs;
    funnel.resetToWelcome();
    EXPECT_EQ(funnel.step(), Step::welcome);
    EXPECT_FALSE(funnel.isMovingForward());
    EXPECT_FALSE(funnel.weLivedThisSeen());
    const QJsonObject reset = world.stored();
    EXPECT_EQ(reset.value(QStringLiteral("furthestStep")).toString(), "welcome");
    EXPECT_FALSE(reset.value(QStringLiteral("weLivedThisSeen")).toBool());
    // The rejection is dropped as a missing key, not stored as null or as an empty text.
    EXPECT_FALSE(reset.contains(QStringLiteral("qualifierResult")));
    EXPECT_FALSE(reset.value(QStringLiteral("completed")).toBool());
    EXPECT_DOUBLE_EQ(
        reset.value(QStringLiteral("seenAt")).toDouble(),
        double(world.clock.now().toSecsSinceEpoch() - OnboardingState::referenceDateOffset));

    funnel.finish();
    EXPECT_EQ(funnel.step(), Step::finished);
    EXPECT_EQ(world.stored().value(QStringLiteral("furthestStep")).toString(), "finished");
    EXPECT_TRUE(world.stored().value(QStringLiteral("completed")).toBool());
    EXPECT_EQ(logs.texts(funnelLog),
              (QStringList{QStringLiteral("reset to welcome"), QStringLiteral("funnel finished")}));
}

} // namespace
