/*
 * Converts a frequent food from and to JSON; both keys go through read, not readIfPresent, so
 * neither is optional.
 */
#include "day/DayFrequentFood.h"

using DayRecordHelpers::put;

DayFrequentFood DayFrequentFood::fromJson(const JsonReader& json) {
    return {json.read<QString>(QStringLiteral("foodId")),
            json.read<QString>(QStringLiteral("name"))};
}

QJsonObject DayFrequentFood::toJson() const {
    QJsonObject json;
    put(json, QStringLiteral("foodId"), foodId);
    put(json, QStringLiteral("name"), name);
    return json;
}
