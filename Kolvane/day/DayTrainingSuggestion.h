/*
 * Two value records, a suggestion and the candidates it may list, that share a pattern: optionals
 * mark what the JSON may omit, and members() gathers the fields into one tuple. The candidate type
 * comes first because the suggestion holds a list of it by value.
 */
#pragma once

#include "day/DayRecordHelpers.h"
#include "net/JsonReader.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

// One candidate training type of a suggestion, with its own score and reason.
struct DayTrainingSuggestionRanked {
    QString typeId;
    QString type;
    std::optional<QString> category;
    // The 0 only fills a default-constructed record; fromJson overwrites it with the required
    // score.
    double score = 0;
    QString reason;

    static DayTrainingSuggestionRanked fromJson(const JsonReader& json);
    QJsonObject toJson() const;

    auto members() const { return std::tie(typeId, type, category, score, reason); }
    friend bool operator==(const DayTrainingSuggestionRanked& lhs,
                           const DayTrainingSuggestionRanked& rhs) {
        return DayRecordHelpers::sameValue(lhs, rhs);
    }
};

// The training type suggested for the day.
struct DayTrainingSuggestion {
    using Ranked = DayTrainingSuggestionRanked;

    QString type;
    QString typeId;
    double score = 0;
    QString reason;
    std::optional<QString> category;
    // Comparing optionals tells nullopt from an empty list, so two suggestions that differ only in
    // that are not equal.
    std::optional<QList<DayTrainingSuggestionRanked>> ranked;

    static DayTrainingSuggestion fromJson(const JsonReader& json);
    QJsonObject toJson() const;

    auto members() const { return std::tie(type, typeId, score, reason, category, ranked); }
    friend bool operator==(const DayTrainingSuggestion& lhs, const DayTrainingSuggestion& rhs) {
        return DayRecordHelpers::sameValue(lhs, rhs);
    }
};
