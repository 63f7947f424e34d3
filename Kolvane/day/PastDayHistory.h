#pragma once

#include "day/DayState.h"

#include <QList>
#include <QString>

#include <optional>

// A past day's meals and training, read-only. Meals are keyed lower-cased
// but not trimmed; breakfast, lunch, snack and dinner come first, in that
// order, then the other keys in code-point order (the empty key, titled
// "Other", first of them). A group's energy is the sum of its entries'
// rounded figures.
struct PastDayHistory {
    struct Group {
        QString key;
        QString title; // shown upper-cased
        qint64 kcal = 0;
        QList<DayPlanEntry> entries;
    };

    QList<Group> groups;
    QList<DayTrainingEntry> training;

    static PastDayHistory derive(const DayState& state);
    // None without an amount.
    static std::optional<qint64> entryKcal(const DayPlanEntry& entry);
};
