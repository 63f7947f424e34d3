#pragma once

#include "net/JSONValue.h"

#include <QList>
#include <QString>

#include <optional>

// A "proposeRecipe" call: the preview of a dish before it is saved, with
// each ingredient's share, the totals, the values per 100 g and how sure the
// estimate is.
struct ProposeRecipeOutput {
    enum class Confidence {
        high,
        medium,
        low
    };

    struct Ingredient {
        QString id; // the food id, or "<position>-<name>" without one; may repeat
        QString foodName;
        double amountG = 0;
        double cookedG = 0;
        qint64 kcal = 0;
        double proteinG = 0;
        double carbsG = 0;
        double fatG = 0;
        friend bool operator==(const Ingredient&, const Ingredient&) = default;
    };

    QString name;
    std::optional<QString> cookingMethod;
    double estimatedCookedWeightG = 0;
    bool cookedWeightOverridden = false;
    QList<Ingredient> perIngredient;
    qint64 unresolvedCount = 0;
    qint64 kcalTotal = 0;
    double proteinTotalG = 0;
    double carbsTotalG = 0;
    double fatTotalG = 0;
    qint64 kcalPer100g = 0;
    double proteinPer100g = 0;
    double carbsPer100g = 0;
    double fatPer100g = 0;
    Confidence confidence = Confidence::medium;
    bool partialData = false;

    // Nothing when the output does not read, carries "error" (even empty),
    // lacks the name, cooked weight, totals or values per 100 g, or has a
    // kcal figure that cannot round to a 64-bit whole number.
    static std::optional<ProposeRecipeOutput> fromToolOutput(const JSONValue& output);

    friend bool operator==(const ProposeRecipeOutput&, const ProposeRecipeOutput&) = default;
};
