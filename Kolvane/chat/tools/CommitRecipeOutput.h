#pragma once

#include "net/JSONValue.h"

#include <QString>

#include <optional>

// A "commitRecipe" call: the recipe added to the catalogue as a food, with
// its cooked weight, ingredient count and figures per 100 g (from the input).
struct CommitRecipeOutput {
    QString foodId;
    QString name; // the output's; the input's name is not used
    std::optional<QString> cookingMethod;
    double cookedWeightG = 0;
    qint64 ingredientCount = 0;
    qint64 kcalPer100g = 0; // rounded, held to the 64-bit range
    double proteinG = 0;
    double carbsG = 0;
    double fatG = 0;

    // Nothing when the output does not read, carries `error` or lacks `id`
    // or `name`, or the input is absent, does not read, or lacks
    // `cookedWeightG` or one of the four `derivedPer100g` figures.
    static std::optional<CommitRecipeOutput> fromTool(const std::optional<JSONValue>& toolInput,
                                                      const JSONValue& output);

    friend bool operator==(const CommitRecipeOutput&, const CommitRecipeOutput&) = default;
};
