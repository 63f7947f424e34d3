/*
 * A plain value record for a training session: built from JSON, written back to it, and compared
 * field by field.
 */
#pragma once

#include "day/DayRecordHelpers.h"
#include "net/JsonReader.h"

#include <QJsonObject>
#include <QString>

#include <optional>

// One training session logged on a day.
struct DayTrainingEntry {
    QString type; // name of the training type
    std::optional<QString> note;
    std::optional<QString> id;
    std::optional<QString> category;
    std::optional<qint64> durationMins;
    std::optional<QString> cardioType;
    std::optional<QString> label;

    static DayTrainingEntry fromJson(const JsonReader& json);
    QJsonObject toJson() const;

    // The tuple holds references into this object, so it must not outlive it. A new field has to
    // be added here as well to belong to it.
    auto members() const {
        return std::tie(type, note, id, category, durationMins, cardioType, label);
    }
    friend bool operator==(const DayTrainingEntry& lhs, const DayTrainingEntry& rhs) {
        return DayRecordHelpers::sameValue(lhs, rhs);
    }
};
