#pragma once

#include "day/DayRecordHelpers.h"
#include "net/JsonReader.h"

#include <QJsonObject>

#include <optional>

// Energy and the three macronutrients of a day, a meal or a target set. An
// absent value is unknown, not zero.
struct DayMacros {
    std::optional<qint64> kcal;
    std::optional<double> proteinG;
    std::optional<double> carbsG;
    std::optional<double> fatG;

    static DayMacros fromJson(const JsonReader& json);
    QJsonObject toJson() const;

    auto members() const { return std::tie(kcal, proteinG, carbsG, fatG); }
    friend bool operator==(const DayMacros& lhs, const DayMacros& rhs) {
        return DayRecordHelpers::sameValue(lhs, rhs);
    }
};
