#pragma once

#include "day/DayRecordHelpers.h"
#include "net/JsonReader.h"

#include <QJsonObject>
#include <QString>

// The day type in force on a day: its targets apply to that day.
struct DayActiveTargetType {
    QString id;
    QString name;
    QString description;

    static DayActiveTargetType fromJson(const JsonReader& json);
    QJsonObject toJson() const;

    auto members() const { return std::tie(id, name, description); }
    friend bool operator==(const DayActiveTargetType& lhs, const DayActiveTargetType& rhs) {
        return DayRecordHelpers::sameValue(lhs, rhs);
    }
};
