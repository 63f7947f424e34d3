#pragma once

#include "net/EstimateIngredient.h"

#include <QJsonObject>
#include <QStringList>

#include <optional>

// The body of the propose and the confirm estimate routes: the current values
// of the estimate with the user's corrections. The six values always go out,
// zeros included; the rest only when set (a false flag is still sent).
struct EstimateRequestBody {
    QString name;
    double fullQuantityG = 0;
    double proteinPer100g = 0;
    double carbsPer100g = 0;
    double fatPer100g = 0;
    double kcalPer100g = 0;
    std::optional<QList<EstimateIngredient>> ingredients;
    std::optional<QString> description;
    std::optional<bool> pictureTaken;
    std::optional<QStringList> assumptions;
    std::optional<double> measuredGrams;
    std::optional<double> volumeMl;
    std::optional<double> overrideFullQuantityG;
    std::optional<double> overrideProteinPer100g;
    std::optional<double> overrideCarbsPer100g;
    std::optional<double> overrideFatPer100g;
    std::optional<double> overrideKcalPer100g;
    std::optional<QString> correctionNote;
    std::optional<QString> date; // day key
    std::optional<bool> estimateAccepted;
    std::optional<QString> mealType;

    QJsonObject toJson() const;
    friend bool operator==(const EstimateRequestBody&, const EstimateRequestBody&) = default;
};
