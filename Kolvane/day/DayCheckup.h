#pragma once

#include "day/DayRecordHelpers.h"
#include "net/JsonReader.h"

#include <QJsonObject>
#include <QStringList>

// What the day's checkup still lacks.
struct DayCheckup {
    QList<QString> pendingMandatoryKeys; // required fields still unfilled on the day

    static DayCheckup fromJson(const JsonReader& json);
    QJsonObject toJson() const;

    auto members() const { return std::tie(pendingMandatoryKeys); }
    friend bool operator==(const DayCheckup& lhs, const DayCheckup& rhs) {
        return DayRecordHelpers::sameValue(lhs, rhs);
    }
};
