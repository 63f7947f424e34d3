#pragma once

#include "day/DayRecordHelpers.h"
#include "net/JsonReader.h"

#include <QJsonObject>
#include <QString>

#include <optional>

// One weight reading. Only the measurement and its time are required; the
// other members are forgiving (a wrong type reads as absent), because the
// weight history and the day both carry readings from several writers.
struct DayWeightSample {
    std::optional<QString> id;
    double weightKg = 0;
    QString loggedAt; // ISO 8601 date-time, kept as the backend wrote it
    std::optional<QString> source;
    std::optional<QString> scaleId;
    std::optional<double> bodyFatPct;
    std::optional<double> impedanceOhms;
    std::optional<QString> createdAt;

    static DayWeightSample fromJson(const JsonReader& json);
    QJsonObject toJson() const;

    auto members() const {
        return std::tie(id, weightKg, loggedAt, source, scaleId, bodyFatPct, impedanceOhms,
                        createdAt);
    }
    friend bool operator==(const DayWeightSample& lhs, const DayWeightSample& rhs) {
        return DayRecordHelpers::sameValue(lhs, rhs);
    }
};
