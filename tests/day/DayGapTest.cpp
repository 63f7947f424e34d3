/*
 * Checks which parts of a day still count as open, which of those the composer offers at a given
 * hour, the texts they carry, and the strip that shows them as chips. Small builders take a day by
 * value and return a changed copy, so they can be nested to describe a case in one line. Weight
 * depends on the local calendar day, so those tests fix the time zone first. The strip tests use
 * real widgets and need the event loop to run before removed chips are gone.
 */
#include "day/DayGap.h"

#include "day/DayTimeZone.h"
#include "day/views/ContextChipStrip.h"
#include "support/Await.h"
#include "ui/Appearance.h"

#include <QAbstractButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The id is made from the meal type, so entries of one plan stay distinct as long as no meal type
// is repeated.
DayPlanEntry entry(const char* mealType) {
    DayPlanEntry entry;
    entry.id = QStringLiteral("e-%1").arg(QString::fromLatin1(mealType));
    entry.mealType = QString::fromLatin1(mealType);
    entry.food.name = QStringLiteral("Oats");
    return entry;
}

// A slot alone, without a training entry, so a case can show what the slot's state does by itself.
DaySlotInstance trainingSlot(DaySlotState state) {
    DaySlotInstance slot;
    slot.slotId = QStringLiteral("t");
    slot.slotType = DaySlotType::training;
    slot.state = state;
    return slot;
}

// Today with targets and nothing else logged.
DayState blankDay() {
    DayState day;
    day.date = QStringLiteral("2024-03-09");
    // Targets must be present for the other cases to mean something: a day without them has no
    // open gaps at all.
    day.targets = DayMacros{2000, 120, 200, 60};
    return day;
}

// Works on its own copy of the day and replaces the whole plan. An entry counts towards the plan
// whatever its meal type is.
DayState withPlan(DayState day, std::initializer_list<const char*> mealTypes) {
    DayPlan plan;
    for (const char* mealType : mealTypes)
        plan.entries.append(entry(mealType));
    day.plan = plan;
    return day;
}

// The time is kept as raw text, because reading it into a local day is part of what is tested.
DayState withWeightAt(DayState day, const char* loggedAt) {
    DayWeightSample sample;
    sample.weightKg = 70;
    sample.loggedAt = QString::fromLatin1(loggedAt);
    day.latestWeight = sample;
    return day;
}

using Gaps = QList<DayGap>;
constexpr auto weight = DayGap::weight;
constexpr auto breakfast = DayGap::breakfast;
constexpr auto plan = DayGap::plan;
constexpr auto training = DayGap::training;

} // namespace

TEST(DayGapTest, OpenGapsAndComposerChips) {
    // London is on GMT on 2024-03-09, so here the UTC times in the cases fall on the same local
    // date as their text.
    ScopedTimeZone zone("Europe/London");
    const DayState blank = blankDay();
    DayState noTargets = blank;
    noTargets.targets.reset();
    DayState trained = blank;
    DayTrainingEntry run;
    run.type = QStringLiteral("Run");
    trained.training = QList<DayTrainingEntry>{run};
    DayState skippedTraining = blank;
    // A skipped slot closes the training gap just as a logged session does, while an upcoming one
    // leaves it open.
    skippedTraining.slots_ = QList<DaySlotInstance>{trainingSlot(DaySlotState::skipped)};
    DayState upcomingTraining = blank;
    upcomingTraining.slots_ = QList<DaySlotInstance>{trainingSlot(DaySlotState::upcoming)};
    DayState noDate = withWeightAt(blank, "2024-03-09T07:00:00Z");
    // The weight sample is from the right day, but without a date on the day there is nothing to
    // compare it with.
    noDate.date.reset();

    struct Case {
        const char* what;
        DayState day;
        RelativeDay relative;
        // Goes to composerGaps alone; the open gaps do not depend on the hour.
        int hour;
        Gaps open;
        // The composer list holds two gaps at the most and has its own order: an open plan comes
        // first, then weight, then breakfast or training depending on the hour.
        Gaps composer;
    };
    // With lunch planned, weight, breakfast and training are open. At hour 14 the composer offers
    // weight and breakfast, and at 15 weight and training. That is also why a day with only
    // training open offers nothing at 9. "Breakfast" with a capital closes the plan gap, since an
    // entry exists, but not the breakfast gap. Tomorrow and later days can only lack a plan, and
    // days gone by lack nothing.
    const Case cases[] = {
        {"no targets", noTargets, RelativeDay::today, 9, {}, {}},
        {"blank today at 09:00",
         blank,
         RelativeDay::today,
         9,
         {weight, breakfast, plan, training},
         {plan, weight}},
        {"lunch planned",
         withPlan(blank, {"lunch"}),
         RelativeDay::today,
         9,
         {weight, breakfast, training},
         {weight, breakfast}},
        {"breakfast logged, weight of the day",
         withWeightAt(withPlan(blank, {"breakfast"}), "2024-03-09T06:30:00Z"),
         RelativeDay::today,
         9,
         {training},
         {}},
        {"capitalised meal type does not count",
         withPlan(blank, {"Breakfast"}),
         RelativeDay::today,
         9,
         {weight, breakfast, training},
         {weight, breakfast}},
        {"weight of the previous day",
         withWeightAt(blank, "2024-03-08T19:00:00Z"),
         RelativeDay::today,
         9,
         {weight, breakfast, plan, training},
         {plan, weight}},
        {"no date leaves the weight open",
         noDate,
         RelativeDay::today,
         9,
         {weight, breakfast, plan, training},
         {plan, weight}},
        {"training logged",
         withPlan(trained, {"lunch"}),
         RelativeDay::today,
         16,
         {weight, breakfast},
         {weight}},
        {"training slot skipped",
         withPlan(skippedTraining, {"breakfast"}),
         RelativeDay::today,
         16,
         {weight},
         {weight}},
        {"training slot upcoming",
         withPlan(upcomingTraining, {"breakfast"}),
         RelativeDay::today,
         16,
         {weight, training},
         {weight, training}},
        {"14:59 may show breakfast",
         withPlan(blank, {"lunch"}),
         RelativeDay::today,
         14,
         {weight, breakfast, training},
         {weight, breakfast}},
        {"15:00 shows training instead",
         withPlan(blank, {"lunch"}),
         RelativeDay::today,
         15,
         {weight, breakfast, training},
         {weight, training}},
        {"tomorrow unplanned", blank, RelativeDay::tomorrow, 9, {plan}, {plan}},
        {"future planned", withPlan(blank, {"lunch"}), RelativeDay::future, 9, {}, {}},
        {"yesterday", blank, RelativeDay::yesterday, 9, {}, {}},
        {"past", blank, RelativeDay::past, 9, {}, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DayGaps::openGaps(c.day, c.relative), c.open) << c.what;
        EXPECT_EQ(DayGaps::composerGaps(c.day, c.relative, c.hour), c.composer) << c.what;
    }
}

TEST(DayGapTest, WeighInsWrittenInUtcCountForTheirLocalDay) {
    // 07:30 in Tokyo is 22:30 UTC the day before.
    ScopedTimeZone zone("Asia/Tokyo");
    const DayState morning = withWeightAt(blankDay(), "2024-03-08T22:30:00Z");
    EXPECT_TRUE(DayGaps::weightIsLogged(morning));
    // 16:00 UTC is 01:00 on the 10th in Tokyo, so this does not count although its text begins
    // with the day's own date. Comparing prefixes first would get it wrong.
    EXPECT_FALSE(DayGaps::weightIsLogged(withWeightAt(blankDay(), "2024-03-09T16:00:00Z")));
    // An explicit offset is honoured: 08:00+09:00 is 23:00 UTC on the 8th, yet it is the 9th in
    // Tokyo.
    EXPECT_TRUE(DayGaps::weightIsLogged(withWeightAt(blankDay(), "2024-03-09T08:00:00+09:00")));
    // Text that is not a date-time falls back to the prefix.
    EXPECT_TRUE(DayGaps::weightIsLogged(withWeightAt(blankDay(), "2024-03-09 morning")));
    EXPECT_FALSE(DayGaps::weightIsLogged(withWeightAt(blankDay(), "yesterday")));
}

TEST(DayGapTest, RawValuesLabelsAndPrompts) {
    EXPECT_EQ(dayGapFromString(QStringLiteral("training")), DayGap::training);
    // Raw values match by exact case, and an unknown one gives no gap instead of a default.
    EXPECT_EQ(dayGapFromString(QStringLiteral("Weight")), std::nullopt);
    EXPECT_EQ(DayGaps::allCases(), (Gaps{weight, breakfast, plan, training}));
    EXPECT_EQ(DayGaps::chipLabel(plan), "Plan the whole day");
    EXPECT_EQ(DayGaps::chatPrompt(weight, RelativeDay::past, 4), "Log my weight");

    const QString lunch = QStringLiteral("Plan my lunch to hit my remaining macros");
    const QString dinner = QStringLiteral("Plan my dinner to hit my remaining macros");
    const QString wholeDay = QStringLiteral("Plan my whole day to hit my macros");
    // For today the fourth step decides the wording: 1 asks for lunch, 2 and 3 for dinner, and 0
    // and 4 for the whole day.
    EXPECT_EQ(DayGaps::chatPrompt(plan, RelativeDay::today, 1), lunch);    // 12:00
    EXPECT_EQ(DayGaps::chatPrompt(plan, RelativeDay::today, 2), dinner);   // 16:00
    EXPECT_EQ(DayGaps::chatPrompt(plan, RelativeDay::today, 3), dinner);   // 22:00
    EXPECT_EQ(DayGaps::chatPrompt(plan, RelativeDay::today, 0), wholeDay); // 08:00
    EXPECT_EQ(DayGaps::chatPrompt(plan, RelativeDay::today, 4), wholeDay); // 23:30
    // The same step that means lunch today asks for the whole day here, since tomorrow has no
    // meals behind it yet.
    EXPECT_EQ(DayGaps::chatPrompt(plan, RelativeDay::tomorrow, 1), wholeDay);
}

TEST(DayGapTest, ChipStripShowsChipsInOrderAndReportsTaps) {
    ContextChipStrip strip;
    QList<DayGap> taps;
    QObject::connect(&strip, &ContextChipStrip::chipTapped, [&](DayGap gap) { taps.append(gap); });
    strip.resize(480, strip.height());
    strip.setChips({plan, weight});
    strip.show();
    // Positions and clicks are only meaningful once the window is up, so the test stops here if it
    // does not appear.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&strip));

    // Asks the strip afresh at each call, because chips come and go, and sorts by x because
    // findChildren does not promise left-to-right order.
    const auto buttons = [&] {
        auto found = strip.findChildren<QAbstractButton*>();
        std::sort(found.begin(), found.end(),
                  [](auto* a, auto* b) { return a->geometry().x() < b->geometry().x(); });
        return found;
    };
    ASSERT_EQ(buttons().size(), 2);
    QAbstractButton* planChip = buttons().at(0);
    QAbstractButton* weightChip = buttons().at(1);
    EXPECT_EQ(planChip->accessibleName(), "Plan the whole day");
    EXPECT_EQ(weightChip->accessibleName(), "Log your weight");
    EXPECT_EQ(weightChip->accessibleDescription(), "Prefills the message box so you can send it");
    EXPECT_EQ(strip.height(), 52);
    EXPECT_EQ(planChip->x(), 14);

    QTest::mouseClick(weightChip, Qt::LeftButton);
    EXPECT_EQ(taps, (Gaps{weight}));

    // The weight chip survives the update; the plan chip fades out and goes.
    strip.setChips({weight, breakfast});
    // planChip may already be deleted here, so it is compared as a pointer and not dereferenced.
    // While it fades out it is still a child, and its absence together with a count of 2 marks the
    // end of the change.
    EXPECT_TRUE(waitUntil([&] { return buttons().size() == 2 && !buttons().contains(planChip); }));
    EXPECT_TRUE(buttons().contains(weightChip));
    // The kept chip is the same widget as before, moved from second place to first.
    EXPECT_EQ(buttons().at(0), weightChip);
    EXPECT_EQ(buttons().at(1)->accessibleName(), "Log breakfast");
}

TEST(DayGapTest, ChipStripWithReducedMotionSwapsChipsWithoutAnimating) {
    Appearance::current().setReduceMotion(true);
    ContextChipStrip strip;
    strip.setChips({plan, weight});
    // A chip that goes is removed on the next turn of the event loop, not
    // after a fade.
    strip.setChips({weight});
    // Runs pending events without waiting for time to pass, so a chip that was still fading would
    // be found and break the count.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    const auto buttons = strip.findChildren<QAbstractButton*>();
    // The setting is shared by the whole process. It is put back before the ASSERT, which returns
    // from the test on failure and would otherwise leave motion reduced for later tests.
    Appearance::current().setReduceMotion(false);
    ASSERT_EQ(buttons.size(), 1);
    EXPECT_EQ(buttons.first()->accessibleName(), "Log your weight");
}
