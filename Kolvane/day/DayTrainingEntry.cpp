/*
 * Maps one logged training session between JSON and its struct. Both directions use the same seven
 * keys, so a key renamed in one function must be renamed in the other or a session no longer
 * survives a round trip. Only the type is read as required; the other six land in optionals and
 * may be missing.
 */
#include "day/DayTrainingEntry.h"

using DayRecordHelpers::put;

DayTrainingEntry DayTrainingEntry::fromJson(const JsonReader& json) {
    DayTrainingEntry entry;
    entry.type = json.read<QString>(QStringLiteral("type"));
    entry.note = json.readIfPresent<QString>(QStringLiteral("note"));
    entry.id = json.readIfPresent<QString>(QStringLiteral("id"));
    entry.category = json.readIfPresent<QString>(QStringLiteral("category"));
    entry.durationMins = json.readIfPresent<qint64>(QStringLiteral("durationMins"));
    entry.cardioType = json.readIfPresent<QString>(QStringLiteral("cardioType"));
    entry.label = json.readIfPresent<QString>(QStringLiteral("label"));
    return entry;
}

QJsonObject DayTrainingEntry::toJson() const {
    QJsonObject json;
    put(json, QStringLiteral("type"), type);
    put(json, QStringLiteral("note"), note);
    put(json, QStringLiteral("id"), id);
    put(json, QStringLiteral("category"), category);
    put(json, QStringLiteral("durationMins"), durationMins);
    put(json, QStringLiteral("cardioType"), cardioType);
    put(json, QStringLiteral("label"), label);
    return json;
}
