/*
 * Converts the four macro values from and to JSON. An absent key leaves its optional empty rather
 * than 0, and toJson() hands that optional to put unchanged.
 */
#include "day/DayMacros.h"

using DayRecordHelpers::put;

DayMacros DayMacros::fromJson(const JsonReader& json) {
    DayMacros macros;
    // Energy is read as a whole number, the grams as doubles.
    macros.kcal = json.readIfPresent<qint64>(QStringLiteral("kcal"));
    macros.proteinG = json.readIfPresent<double>(QStringLiteral("proteinG"));
    macros.carbsG = json.readIfPresent<double>(QStringLiteral("carbsG"));
    macros.fatG = json.readIfPresent<double>(QStringLiteral("fatG"));
    return macros;
}

QJsonObject DayMacros::toJson() const {
    QJsonObject json;
    put(json, QStringLiteral("kcal"), kcal);
    put(json, QStringLiteral("proteinG"), proteinG);
    put(json, QStringLiteral("carbsG"), carbsG);
    put(json, QStringLiteral("fatG"), fatG);
    return json;
}
