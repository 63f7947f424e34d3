#pragma once

#include "net/EstimateConfidence.h"
#include "net/EstimateItem.h"
#include "net/EstimateMacroSet.h"
#include "net/EstimateWeightSource.h"
#include "net/JsonReader.h"

#include <QStringList>

#include <optional>

// The calorie-balance note of a proposal: energy computed from the macros
// against the stated energy.
struct EstimateKcalBalanceWarning {
    double computed = 0;
    double stated = 0;
    double deviationPct = 0;

    static EstimateKcalBalanceWarning fromJson(const JsonReader& json) {
        return {json.read<double>(QStringLiteral("computed")),
                json.read<double>(QStringLiteral("stated")),
                json.read<double>(QStringLiteral("deviationPct"))};
    }
    friend bool operator==(const EstimateKcalBalanceWarning&,
                           const EstimateKcalBalanceWarning&) = default;
};

// An existing food of the user that may be the estimated one.
struct EstimateDupCandidate {
    QString id;
    QString name;
    std::optional<QString> brand;

    static EstimateDupCandidate fromJson(const JsonReader& json) {
        return {json.read<QString>(QStringLiteral("id")),
                json.read<QString>(QStringLiteral("name")),
                json.readIfPresent<QString>(QStringLiteral("brand"))};
    }
    friend bool operator==(const EstimateDupCandidate&, const EstimateDupCandidate&) = default;
};

// A full estimate: the answer of the propose route and the payload of the
// proposed-estimate chat card. Fields with a default take it when missing or
// null; a present value of the wrong type, or an enumeration text outside its
// cases, fails the whole answer.
struct ProposeFoodEstimateResponse {
    bool ok = true;
    QString name;
    double fullQuantityG = 0;
    EstimateMacroSet per100g;
    EstimateMacroSet fullPortion;
    EstimateConfidence confidence = EstimateConfidence::low;
    QStringList assumptions;
    std::optional<EstimateKcalBalanceWarning> kcalBalanceWarning;
    QList<EstimateDupCandidate> dupCandidates;
    std::optional<EstimateWeightSource> weightSource;
    QList<EstimateItem> items;
    std::optional<double> itemTotalG;

    static ProposeFoodEstimateResponse fromJson(const JsonReader& json);
    friend bool operator==(const ProposeFoodEstimateResponse&,
                           const ProposeFoodEstimateResponse&) = default;
};
