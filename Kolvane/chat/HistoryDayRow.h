#pragma once

#include "day/DayMacros.h"
#include "day/DayTrainingEntry.h"

#include <QList>
#include <QString>

#include <optional>

// One day of the drawer's history, as the history store lists it: the day's
// thread, its figures, and whether it is planned ahead or only fills a gap.
struct HistoryDayRow {
    QString threadLocalDate;
    QString threadId; // "" when the day has no cached thread
    std::optional<DayMacros> totals;
    std::optional<DayMacros> targets;
    std::optional<double> weightKg;
    std::optional<QList<DayTrainingEntry>> training;
    bool isFuture = false;
    bool isPlaceholder = false;
    bool hasOpenPlan = false;

    friend bool operator==(const HistoryDayRow&, const HistoryDayRow&) = default;
};
