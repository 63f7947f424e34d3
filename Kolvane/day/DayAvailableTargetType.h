#pragma once

#include "day/DayRecordHelpers.h"
#include "net/JsonReader.h"

#include <QJsonObject>
#include <QString>

// A day type the user can switch a day to.
struct DayAvailableTargetType {
    QString id; // what the set-day-type route takes as the target type
    QString name;
    QString description;
    bool isDefault = false;
    bool inferOnTraining = false; // the backend picks this type by itself on training days

    static DayAvailableTargetType fromJson(const JsonReader& json);
    QJsonObject toJson() const;

    auto members() const { return std::tie(id, name, description, isDefault, inferOnTraining); }
    friend bool operator==(const DayAvailableTargetType& lhs, const DayAvailableTargetType& rhs) {
        return DayRecordHelpers::sameValue(lhs, rhs);
    }
};
