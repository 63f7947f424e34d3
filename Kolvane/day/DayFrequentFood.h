/*
 * Holds a food's id and name as a value that converts to JSON and compares by content.
 */
#pragma once

#include "day/DayRecordHelpers.h"
#include "net/JsonReader.h"

#include <QJsonObject>
#include <QString>

// A food the user eats often.
struct DayFrequentFood {
    QString foodId;
    QString name;

    static DayFrequentFood fromJson(const JsonReader& json);
    QJsonObject toJson() const;

    // The tuple holds references, so it must not outlive the record.
    auto members() const { return std::tie(foodId, name); }
    friend bool operator==(const DayFrequentFood& lhs, const DayFrequentFood& rhs) {
        return DayRecordHelpers::sameValue(lhs, rhs);
    }
};
