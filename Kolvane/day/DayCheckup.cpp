/*
 * Converts the list of pending mandatory keys to and from JSON under one shared key.
 */
#include "day/DayCheckup.h"

using DayRecordHelpers::put;

DayCheckup DayCheckup::fromJson(const JsonReader& json) {
    return {json.read<QList<QString>>(QStringLiteral("pendingMandatoryKeys"))};
}

QJsonObject DayCheckup::toJson() const {
    QJsonObject json;
    put(json, QStringLiteral("pendingMandatoryKeys"), pendingMandatoryKeys);
    return json;
}
