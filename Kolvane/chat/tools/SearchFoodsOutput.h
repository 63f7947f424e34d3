#pragma once

#include "net/JSONValue.h"

#include <QList>
#include <QString>

#include <optional>

// One "searchFoods" tool call: what was searched for, how many matches the
// server reports and the matches themselves, in the server's order.
struct SearchFoodsOutput {
    enum class Source {
        usda,
        user,
        recipe
    };

    struct Result {
        QString id;
        QString name;
        std::optional<QString> brand;
        double kcalPer100g = 0;
        double proteinG = 0;
        double carbsG = 0;
        double fatG = 0;
        std::optional<QString> servingLabel; // carried, not shown
        Source source = Source::user;
        friend bool operator==(const Result&, const Result&) = default;
    };

    QString query;    // empty when the call carried none
    qint64 count = 0; // as the server reports it, never derived from `results`
    QList<Result> results;

    // The model of a call; nothing when the output does not read or lacks
    // `count` or `results`. An input that does not read only empties `query`.
    static std::optional<SearchFoodsOutput> fromTool(const std::optional<JSONValue>& toolInput,
                                                     const JSONValue& output);

    friend bool operator==(const SearchFoodsOutput&, const SearchFoodsOutput&) = default;
};

QString toString(SearchFoodsOutput::Source source);
// Exact and case-sensitive; nothing for any other text.
std::optional<SearchFoodsOutput::Source> searchFoodsSourceFromString(const QString& text);
