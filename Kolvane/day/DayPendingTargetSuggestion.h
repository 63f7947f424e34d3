#pragma once

#include "day/DayRecordHelpers.h"
#include "net/JsonReader.h"

#include <QJsonObject>
#include <QString>

#include <cmath>
#include <optional>

// The macro targets in force when a suggestion arrived, shown for comparison.
struct DaySuggestionCurrentTargets {
    double proteinG = 0;
    double carbsG = 0;
    double fatG = 0;
    double kcal = 0;

    static DaySuggestionCurrentTargets fromJson(const JsonReader& json);
    QJsonObject toJson() const;

    auto members() const { return std::tie(proteinG, carbsG, fatG, kcal); }
    friend bool operator==(const DaySuggestionCurrentTargets& lhs,
                           const DaySuggestionCurrentTargets& rhs) {
        return DayRecordHelpers::sameValue(lhs, rhs);
    }
};

// New macro targets read from the coach's spreadsheet, waiting for the user.
struct DayPendingTargetSuggestion {
    using CurrentTargets = DaySuggestionCurrentTargets;

    double proteinG = 0;
    double carbsG = 0;
    double fatG = 0;
    double kcal = 0;
    QString setOnDate;     // sent back unchanged on confirm
    QString suggestionKey; // names the suggestion in confirm and reject
    std::optional<DaySuggestionCurrentTargets> currentTargets;

    static DayPendingTargetSuggestion fromJson(const JsonReader& json);
    QJsonObject toJson() const;

    // A figure as the card shows it, and so as the user confirms it: the
    // nearest whole number, halves away from zero (180.5 g is 181 g).
    static double shown(double value) { return std::round(value); }

    auto members() const {
        return std::tie(proteinG, carbsG, fatG, kcal, setOnDate, suggestionKey, currentTargets);
    }
    friend bool operator==(const DayPendingTargetSuggestion& lhs,
                           const DayPendingTargetSuggestion& rhs) {
        return DayRecordHelpers::sameValue(lhs, rhs);
    }
};
