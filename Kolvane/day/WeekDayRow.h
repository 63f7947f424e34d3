#pragma once

#include "day/DayState.h"

#include <QString>

#include <optional>

// One day of the week summary, condensed from its day state. A day without a
// state (not fetched yet, or its fetch failed) is a placeholder: its date and
// label, nothing else.
struct WeekDayRow {
    QString date;         // day key
    QString weekdayLabel; // "MON" .. "SUN", by position in the week
    std::optional<double> kcal;
    std::optional<double> kcalTarget;
    std::optional<double> proteinG;
    std::optional<bool> daySettled;
    DayHitState hitState = DayHitState::noData;
    std::optional<double> latestWeightKg;
    bool hasPhotoEstimates = false;

    const QString& id() const { return date; }
    static WeekDayRow placeholder(const QString& date, const QString& weekdayLabel);
    friend bool operator==(const WeekDayRow&, const WeekDayRow&) = default;
};
