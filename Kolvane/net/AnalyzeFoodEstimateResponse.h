/*
 * Holds one food estimate decoded from JSON, with amounts per 100 g beside a full quantity.
 */
#pragma once

#include "net/EstimateConfidence.h"
#include "net/JsonReader.h"

#include <QStringList>

// The first guess of the estimate analysis. `ok`, `assumptions` and
// `confidence` take their defaults when missing or null; the rest is required.
struct AnalyzeFoodEstimateResponse {
    // The defaults here match the fallbacks in fromJson; change both together, or a default-built
    // value and a decoded one will disagree.
    bool ok = true;
    QString name;
    double fullQuantityG = 0;
    double proteinPer100g = 0;
    double carbsPer100g = 0;
    double fatPer100g = 0;
    double kcalPer100g = 0;
    QStringList assumptions;
    EstimateConfidence confidence = EstimateConfidence::low;

    // readOr marks the optional fields and read the required ones. An answer with just the name
    // and the five numbers decodes to ok = true, no assumptions and low confidence.
    static AnalyzeFoodEstimateResponse fromJson(const JsonReader& json) {
        AnalyzeFoodEstimateResponse response;
        response.ok = json.readOr<bool>(QStringLiteral("ok"), true);
        response.name = json.read<QString>(QStringLiteral("name"));
        response.fullQuantityG = json.read<double>(QStringLiteral("fullQuantityG"));
        response.proteinPer100g = json.read<double>(QStringLiteral("proteinPer100g"));
        response.carbsPer100g = json.read<double>(QStringLiteral("carbsPer100g"));
        response.fatPer100g = json.read<double>(QStringLiteral("fatPer100g"));
        response.kcalPer100g = json.read<double>(QStringLiteral("kcalPer100g"));
        response.assumptions = json.readOr<QStringList>(QStringLiteral("assumptions"), {});
        response.confidence =
            json.readOr<EstimateConfidence>(QStringLiteral("confidence"), EstimateConfidence::low);
        return response;
    }
    // Compares every member, the doubles exactly and without tolerance.
    friend bool operator==(const AnalyzeFoodEstimateResponse&,
                           const AnalyzeFoodEstimateResponse&) = default;
};
