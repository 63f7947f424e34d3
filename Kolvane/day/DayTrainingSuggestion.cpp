/*
 * Converts the day's training suggestion and its ranked candidates between JSON and structs. The
 * suggestion carries its own type, score and reason, and may also hold a list of candidates, each
 * a record with the same kinds of fields. Reading and writing name the same keys, so the two
 * functions of a record have to change together.
 */
#include "day/DayTrainingSuggestion.h"

using DayRecordHelpers::put;

DayTrainingSuggestionRanked DayTrainingSuggestionRanked::fromJson(const JsonReader& json) {
    DayTrainingSuggestionRanked ranked;
    ranked.typeId = json.read<QString>(QStringLiteral("typeId"));
    ranked.type = json.read<QString>(QStringLiteral("type"));
    // The one optional field of a candidate; the others are read as required.
    ranked.category = json.readIfPresent<QString>(QStringLiteral("category"));
    ranked.score = json.read<double>(QStringLiteral("score"));
    ranked.reason = json.read<QString>(QStringLiteral("reason"));
    return ranked;
}

QJsonObject DayTrainingSuggestionRanked::toJson() const {
    QJsonObject json;
    put(json, QStringLiteral("typeId"), typeId);
    put(json, QStringLiteral("type"), type);
    put(json, QStringLiteral("category"), category);
    put(json, QStringLiteral("score"), score);
    put(json, QStringLiteral("reason"), reason);
    return json;
}

DayTrainingSuggestion DayTrainingSuggestion::fromJson(const JsonReader& json) {
    DayTrainingSuggestion suggestion;
    suggestion.type = json.read<QString>(QStringLiteral("type"));
    suggestion.typeId = json.read<QString>(QStringLiteral("typeId"));
    suggestion.score = json.read<double>(QStringLiteral("score"));
    suggestion.reason = json.read<QString>(QStringLiteral("reason"));
    suggestion.category = json.readIfPresent<QString>(QStringLiteral("category"));
    // The list is optional as a whole: a missing key leaves nullopt, which is not the same value
    // as a present but empty list.
    suggestion.ranked =
        json.readIfPresent<QList<DayTrainingSuggestionRanked>>(QStringLiteral("ranked"));
    return suggestion;
}

QJsonObject DayTrainingSuggestion::toJson() const {
    QJsonObject json;
    put(json, QStringLiteral("type"), type);
    put(json, QStringLiteral("typeId"), typeId);
    put(json, QStringLiteral("score"), score);
    put(json, QStringLiteral("reason"), reason);
    put(json, QStringLiteral("category"), category);
    put(json, QStringLiteral("ranked"), ranked);
    return json;
}
