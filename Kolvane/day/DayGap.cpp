/*
 * Works out which gaps a day still has and supplies their texts and icons. Four predicates on the
 * DayState decide whether weight, breakfast, plan and training are open; openGaps() and
 * composerGaps() combine them with the relative day, and the latter also with the hour. A gap
 * chosen from either list can then be turned into a chip label, an icon name or a chat prompt.
 */
#include "day/DayGap.h"

#include "day/DayKey.h"

#include <QDateTime>

QString toString(DayGap gap) {
    switch (gap) {
    case DayGap::weight:
        return QStringLiteral("weight");
    case DayGap::breakfast:
        return QStringLiteral("breakfast");
    case DayGap::plan:
        return QStringLiteral("plan");
    case DayGap::training:
        return QStringLiteral("training");
    }
    // Reached only by a value outside the enum. Leaving out a default label lets the compiler warn
    // when a new case is not handled.
    return {};
}

// Inverts toString() by trying each case, so the two cannot drift apart. The match is exact and
// case-sensitive; other text gives nullopt.
std::optional<DayGap> dayGapFromString(const QString& text) {
    for (DayGap gap : DayGaps::allCases()) {
        if (toString(gap) == text)
            return gap;
    }
    return std::nullopt;
}

// A new enum value must be added here too, or dayGapFromString() will not find it.
QList<DayGap> DayGaps::allCases() {
    return {DayGap::weight, DayGap::breakfast, DayGap::plan, DayGap::training};
}

bool DayGaps::weightIsLogged(const DayState& state) {
    if (!state.date || !state.latestWeight)
        return false;
    const QString& loggedAt = state.latestWeight->loggedAt;
    // Weights are written as UTC times ("…Z"): a morning weigh-in east of UTC
    // carries the previous date, so compare the local day of the moment. Text
    // that is not a date-time falls back to a plain prefix test.
    const QDateTime moment = QDateTime::fromString(loggedAt, Qt::ISODateWithMs);
    // Text without a zone parses as LocalTime and takes the prefix test instead. With a zone,
    // "2024-03-04T23:30:00Z" read at UTC+2 is 01:30 on 5 March and counts for "2024-03-05".
    if (moment.isValid() && moment.timeSpec() != Qt::LocalTime)
        return DayKey::fromInstant(moment) == *state.date;
    return loggedAt.startsWith(*state.date);
}

bool DayGaps::planIsMissing(const DayState& state) {
    return !state.plan || state.plan->entries.isEmpty();
}

// Judged by the plan's entries alone: one breakfast entry closes the gap, and a missing or empty
// plan leaves it open along with the plan gap.
bool DayGaps::breakfastIsOpen(const DayState& state) {
    if (planIsMissing(state))
        return true;
    for (const DayPlanEntry& entry : state.plan->entries) {
        if (entry.mealType == QStringLiteral("breakfast"))
            return false;
    }
    return true;
}

// Closed by a non-empty training record or by a training slot that is done or skipped, so a
// deliberately skipped session is not asked for again.
bool DayGaps::trainingIsOpen(const DayState& state) {
    if (state.training && !state.training->isEmpty())
        return false;
    if (state.slots_) {
        for (const DaySlotInstance& slot : *state.slots_) {
            if (slot.slotType == DaySlotType::training &&
                (slot.state == DaySlotState::done || slot.state == DaySlotState::skipped))
                return false;
        }
    }
    return true;
}

QList<DayGap> DayGaps::openGaps(const DayState& state, RelativeDay day) {
    if (!state.targets)
        return {};
    QList<DayGap> gaps;
    switch (day) {
    case RelativeDay::today:
        if (!weightIsLogged(state))
            gaps.append(DayGap::weight);
        if (breakfastIsOpen(state))
            gaps.append(DayGap::breakfast);
        if (planIsMissing(state))
            gaps.append(DayGap::plan);
        if (trainingIsOpen(state))
            gaps.append(DayGap::training);
        break;
    case RelativeDay::tomorrow:
    case RelativeDay::future:
        // A coming day can only be planned; weight, breakfast and training are asked for today
        // alone.
        if (planIsMissing(state))
            gaps.append(DayGap::plan);
        break;
    case RelativeDay::yesterday:
    case RelativeDay::past:
        break;
    }
    return gaps;
}

QList<DayGap> DayGaps::composerGaps(const DayState& state, RelativeDay day, int hour) {
    if (!state.targets || day == RelativeDay::yesterday || day == RelativeDay::past)
        return {};
    QList<DayGap> gaps;
    if (planIsMissing(state))
        gaps.append(DayGap::plan);
    if (day == RelativeDay::today) {
        if (!weightIsLogged(state))
            gaps.append(DayGap::weight);
        // At 14 an open breakfast is still offered, at 15 no longer. With breakfast already closed
        // at 10, the second test fails on the hour and nothing is added.
        if (breakfastIsOpen(state) && hour <= 14)
            gaps.append(DayGap::breakfast);
        else if (trainingIsOpen(state) && hour >= 15)
            gaps.append(DayGap::training);
    }
    // The order of appending is the priority. At 9 with everything open the list is plan, weight,
    // breakfast, and breakfast is cut off.
    return gaps.mid(0, 2);
}

QString DayGaps::chipLabel(DayGap gap) {
    switch (gap) {
    case DayGap::weight:
        return tr("Log your weight");
    case DayGap::breakfast:
        return tr("Log breakfast");
    case DayGap::plan:
        return tr("Plan the whole day");
    case DayGap::training:
        return tr("Log training");
    }
    return {};
}

QString DayGaps::iconName(DayGap gap) {
    switch (gap) {
    case DayGap::weight:
        return QStringLiteral("scalemass.fill");
    case DayGap::breakfast:
        return QStringLiteral("fork.knife");
    case DayGap::plan:
        return QStringLiteral("wand.and.stars");
    case DayGap::training:
        return QStringLiteral("dumbbell.fill");
    }
    return {};
}

QString DayGaps::chatPrompt(DayGap gap, RelativeDay day, int mealPeriod) {
    switch (gap) {
    case DayGap::weight:
        return tr("Log my weight");
    case DayGap::breakfast:
        return tr("Log my breakfast");
    case DayGap::training:
        return tr("Log my training");
    case DayGap::plan:
        // Only today's prompt depends on the period: 1 asks for lunch, 2 and 3 for dinner. Any
        // other period, or another day, asks for the whole day.
        if (day == RelativeDay::today && mealPeriod == 1)
            return tr("Plan my lunch to hit my remaining macros");
        if (day == RelativeDay::today && (mealPeriod == 2 || mealPeriod == 3))
            return tr("Plan my dinner to hit my remaining macros");
        return wholeDayPlanPrompt();
    }
    return {};
}

QString DayGaps::wholeDayPlanPrompt() {
    static const QString prompt = tr("Plan my whole day to hit my macros");
    return prompt;
}
