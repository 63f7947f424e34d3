/*
 * Converts one weight reading between JSON and its struct, with the same eight keys in both
 * directions. Weight and time go through read, which requires them, and the other six through
 * tryRead, so a badly typed extra does not cost the whole reading.
 */
#include "day/DayWeightSample.h"

using DayRecordHelpers::put;

DayWeightSample DayWeightSample::fromJson(const JsonReader& json) {
    DayWeightSample sample;
    sample.id = json.tryRead<QString>(QStringLiteral("id"));
    sample.weightKg = json.read<double>(QStringLiteral("weightKg"));
    // Taken over as text without being parsed, so a malformed time is not noticed here.
    sample.loggedAt = json.read<QString>(QStringLiteral("loggedAt"));
    sample.source = json.tryRead<QString>(QStringLiteral("source"));
    sample.scaleId = json.tryRead<QString>(QStringLiteral("scaleId"));
    sample.bodyFatPct = json.tryRead<double>(QStringLiteral("bodyFatPct"));
    sample.impedanceOhms = json.tryRead<double>(QStringLiteral("impedanceOhms"));
    sample.createdAt = json.tryRead<QString>(QStringLiteral("createdAt"));
    return sample;
}

QJsonObject DayWeightSample::toJson() const {
    QJsonObject json;
    put(json, QStringLiteral("id"), id);
    put(json, QStringLiteral("weightKg"), weightKg);
    put(json, QStringLiteral("loggedAt"), loggedAt);
    put(json, QStringLiteral("source"), source);
    put(json, QStringLiteral("scaleId"), scaleId);
    put(json, QStringLiteral("bodyFatPct"), bodyFatPct);
    put(json, QStringLiteral("impedanceOhms"), impedanceOhms);
    put(json, QStringLiteral("createdAt"), createdAt);
    return json;
}
