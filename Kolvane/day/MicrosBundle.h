#pragma once

#include "day/DayRecordHelpers.h"
#include "net/JSONValue.h"
#include "net/JsonReader.h"

#include <QJsonObject>
#include <QMap>
#include <QString>

#include <optional>

// Micronutrient targets and units by nutrient key.
struct MicrosTargets {
    QMap<QString, double> values;
    QMap<QString, QString> units;
    std::optional<QMap<QString, QString>> directions;

    static MicrosTargets fromJson(const JsonReader& json);
    QJsonObject toJson() const;

    auto members() const { return std::tie(values, units, directions); }
    friend bool operator==(const MicrosTargets& lhs, const MicrosTargets& rhs) {
        return DayRecordHelpers::sameValue(lhs, rhs);
    }
};

// The day's micronutrients against their targets.
struct MicrosBundle {
    using Targets = MicrosTargets;

    // Amounts by nutrient key; any JSON value is kept as it came (a number is
    // an amount, and nulls survive a round trip).
    QMap<QString, JSONValue> dailyMicros;
    MicrosTargets microTargets;
    std::optional<QMap<QString, QString>> microConfidence;
    std::optional<bool> hasMealsToday;

    static MicrosBundle fromJson(const JsonReader& json);
    QJsonObject toJson() const;

    auto members() const {
        return std::tie(dailyMicros, microTargets, microConfidence, hasMealsToday);
    }
    friend bool operator==(const MicrosBundle& lhs, const MicrosBundle& rhs) {
        return DayRecordHelpers::sameValue(lhs, rhs);
    }
};
