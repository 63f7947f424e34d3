/*
 * Converts the day type in force to and from JSON; fromJson() fills the struct by position, so its
 * reads must keep the order of the fields.
 */
#include "day/DayActiveTargetType.h"

using DayRecordHelpers::put;

DayActiveTargetType DayActiveTargetType::fromJson(const JsonReader& json) {
    return {json.read<QString>(QStringLiteral("id")), json.read<QString>(QStringLiteral("name")),
            json.read<QString>(QStringLiteral("description"))};
}

QJsonObject DayActiveTargetType::toJson() const {
    QJsonObject json;
    put(json, QStringLiteral("id"), id);
    put(json, QStringLiteral("name"), name);
    put(json, QStringLiteral("description"), description);
    return json;
}
