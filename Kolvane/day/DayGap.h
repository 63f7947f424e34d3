#pragma once

#include "day/DayState.h"
#include "day/RelativeDayFormat.h"

#include <QCoreApplication>
#include <QList>
#include <QString>

#include <optional>

// Something the user is expected to do on a day that one tap can start:
// log the weight, log breakfast, plan the day, log training.
enum class DayGap {
    weight,
    breakfast,
    plan,
    training
};
QString toString(DayGap gap);
std::optional<DayGap> dayGapFromString(const QString& text);

// Which gaps of a day are open, and what the chips and prompts for them say.
// Pure functions of their arguments. A day without targets has no gaps.
class DayGaps {
    Q_DECLARE_TR_FUNCTIONS(DayGap)

public:
    DayGaps() = delete;

    static QList<DayGap> allCases();

    // The full list for the checklist, in case order.
    static QList<DayGap> openGaps(const DayState& state, RelativeDay day);
    // At most two chips for the composer: plan, weight, then breakfast (until
    // 14:59) or training (from 15:00).
    static QList<DayGap> composerGaps(const DayState& state, RelativeDay day, int hour);

    static QString chipLabel(DayGap gap);
    // The name of the gap's bundled icon.
    static QString iconName(DayGap gap);
    // The text a tapped gap puts into the message box; `mealPeriod` is the
    // chat's period of the current hour (1 lunch, 2 dinner, 3 late).
    static QString chatPrompt(DayGap gap, RelativeDay day, int mealPeriod);
    // "Plan my whole day to hit my macros", translated once at first use and
    // kept for the life of the process.
    static QString wholeDayPlanPrompt();

    static bool breakfastIsOpen(const DayState& state);
    static bool trainingIsOpen(const DayState& state);
    static bool weightIsLogged(const DayState& state);
    static bool planIsMissing(const DayState& state);
};
