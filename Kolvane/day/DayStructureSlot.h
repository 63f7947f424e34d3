#pragma once

#include "net/JsonReader.h"

#include <QJsonObject>

#include <optional>

// A per-weekday deviation of a template slot. Read strictly, inside the
// lenient slot.
struct WeekdayOverride {
    QString weekday;                  // "MON" ... "SUN"
    std::optional<QString> usualTime; // "HH:mm"
    bool hidden = false;

    static WeekdayOverride fromJson(const JsonReader& json);
    QJsonObject toJson() const;
    friend bool operator==(const WeekdayOverride&, const WeekdayOverride&) = default;
};

// One slot of the user's recurring day structure. Read field by field: a
// missing, null or mistyped field takes its default and the rest is still read;
// only a slot that is not an object fails.
struct DayStructureSlot {
    QString id;                                // a fresh random UUID when the backend sent none
    QString slotType = QStringLiteral("meal"); // "meal", "training" or "checkup"
    QString name;
    std::optional<QString> usualTime; // "HH:mm"
    qint64 sortOrder = 0;
    QList<WeekdayOverride> weekdayOverrides; // all or nothing
    std::optional<QString> mealType;
    std::optional<QString> trainingCategory;
    std::optional<QString> trainingTypeId;

    static DayStructureSlot fromJson(const JsonReader& json);
    QJsonObject toJson() const;
    friend bool operator==(const DayStructureSlot&, const DayStructureSlot&) = default;
};
