#pragma once

#include "day/DayRecordHelpers.h"
#include "net/JsonReader.h"

#include <QJsonObject>
#include <QString>

#include <optional>

// The run of days on which every macro target was hit.
struct DayStreak {
    qint64 current = 0;
    qint64 longest = 0;
    std::optional<QString> lastPerfectDate;

    static DayStreak fromJson(const JsonReader& json);
    QJsonObject toJson() const;

    auto members() const { return std::tie(current, longest, lastPerfectDate); }
    friend bool operator==(const DayStreak& lhs, const DayStreak& rhs) {
        return DayRecordHelpers::sameValue(lhs, rhs);
    }
};
