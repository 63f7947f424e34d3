/*
 * Converts a suggested set of daily targets from and to JSON, with the targets it would replace
 * nested inside as a record of their own. The outer fromJson() reads the nested object through the
 * inner type, and both toJson() functions use the same keys as their readers, so a key must be
 * changed on both sides.
 */
#include "day/DayPendingTargetSuggestion.h"

using DayRecordHelpers::put;

DaySuggestionCurrentTargets DaySuggestionCurrentTargets::fromJson(const JsonReader& json) {
    DaySuggestionCurrentTargets targets;
    targets.proteinG = json.read<double>(QStringLiteral("proteinG"));
    targets.carbsG = json.read<double>(QStringLiteral("carbsG"));
    targets.fatG = json.read<double>(QStringLiteral("fatG"));
    // Energy is a double here, whereas DayMacros holds it as an integer, so moving a value between
    // the two needs a conversion.
    targets.kcal = json.read<double>(QStringLiteral("kcal"));
    return targets;
}

QJsonObject DaySuggestionCurrentTargets::toJson() const {
    QJsonObject json;
    put(json, QStringLiteral("proteinG"), proteinG);
    put(json, QStringLiteral("carbsG"), carbsG);
    put(json, QStringLiteral("fatG"), fatG);
    put(json, QStringLiteral("kcal"), kcal);
    return json;
}

DayPendingTargetSuggestion DayPendingTargetSuggestion::fromJson(const JsonReader& json) {
    DayPendingTargetSuggestion suggestion;
    suggestion.proteinG = json.read<double>(QStringLiteral("proteinG"));
    suggestion.carbsG = json.read<double>(QStringLiteral("carbsG"));
    suggestion.fatG = json.read<double>(QStringLiteral("fatG"));
    suggestion.kcal = json.read<double>(QStringLiteral("kcal"));
    suggestion.setOnDate = json.read<QString>(QStringLiteral("setOnDate"));
    suggestion.suggestionKey = json.read<QString>(QStringLiteral("suggestionKey"));
    // The one optional part: without it the suggestion is still complete, and currentTargets stays
    // empty.
    suggestion.currentTargets =
        json.readIfPresent<DaySuggestionCurrentTargets>(QStringLiteral("currentTargets"));
    return suggestion;
}

QJsonObject DayPendingTargetSuggestion::toJson() const {
    QJsonObject json;
    put(json, QStringLiteral("proteinG"), proteinG);
    put(json, QStringLiteral("carbsG"), carbsG);
    put(json, QStringLiteral("fatG"), fatG);
    put(json, QStringLiteral("kcal"), kcal);
    put(json, QStringLiteral("setOnDate"), setOnDate);
    put(json, QStringLiteral("suggestionKey"), suggestionKey);
    put(json, QStringLiteral("currentTargets"), currentTargets);
    return json;
}
