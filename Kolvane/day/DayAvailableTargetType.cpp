/*
 * Converts a selectable day type to and from JSON, using the same five keys in both directions. A
 * new field has to be added to fromJson(), toJson() and the header's members(), because equality
 * compares what members() lists.
 */
#include "day/DayAvailableTargetType.h"

using DayRecordHelpers::put;

DayAvailableTargetType DayAvailableTargetType::fromJson(const JsonReader& json) {
    DayAvailableTargetType type;
    type.id = json.read<QString>(QStringLiteral("id"));
    type.name = json.read<QString>(QStringLiteral("name"));
    type.description = json.read<QString>(QStringLiteral("description"));
    type.isDefault = json.read<bool>(QStringLiteral("isDefault"));
    type.inferOnTraining = json.read<bool>(QStringLiteral("inferOnTraining"));
    return type;
}

QJsonObject DayAvailableTargetType::toJson() const {
    QJsonObject json;
    put(json, QStringLiteral("id"), id);
    put(json, QStringLiteral("name"), name);
    put(json, QStringLiteral("description"), description);
    put(json, QStringLiteral("isDefault"), isDefault);
    put(json, QStringLiteral("inferOnTraining"), inferOnTraining);
    return json;
}
