#pragma once

#include "net/JSONValue.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// A lookup in the USDA food database: what was looked up, the candidates in
// the tool's order and, when nothing matched, the ways forward it offers.
struct LookupUsdaFoodOutput {
    struct Candidate {
        qint64 id = 0; // fdcId
        QString description;
        QString dataType;
        std::optional<qint64> kcalPer100g; // rounded, halves away from zero
        std::optional<double> proteinG;
        std::optional<double> carbsG;
        std::optional<double> fatG;
        friend bool operator==(const Candidate&, const Candidate&) = default;
    };

    QString query; // from the input; empty when it gives none
    qint64 totalHits = 0;
    QList<Candidate> candidates;
    std::optional<QStringList> recoveryOptions;

    // Nothing when the output does not read or has no "candidates"; a bad or
    // missing input only leaves the query empty, and a value of "per100g"
    // that is not a number is left out.
    static std::optional<LookupUsdaFoodOutput> fromTool(const std::optional<JSONValue>& toolInput,
                                                        const JSONValue& output);

    friend bool operator==(const LookupUsdaFoodOutput&, const LookupUsdaFoodOutput&) = default;
};
