#pragma once

#include <QString>

#include <array>
#include <optional>

// The kind of food on a plate, which turns a volume measured by the camera
// into grams. The raw values travel as text; the order is the order of the
// picker.
enum class FoodDensityCategory {
    meat,
    pastaRice,
    vegetables,
    rawVegetables,
    fruit,
    salad,
    soup,
    bread,
    other,
};

inline constexpr std::array<FoodDensityCategory, 9> allFoodDensityCategories{
    FoodDensityCategory::meat,       FoodDensityCategory::pastaRice,
    FoodDensityCategory::vegetables, FoodDensityCategory::rawVegetables,
    FoodDensityCategory::fruit,      FoodDensityCategory::salad,
    FoodDensityCategory::soup,       FoodDensityCategory::bread,
    FoodDensityCategory::other,
};

QString rawValue(FoodDensityCategory category);
// Exactly one of the nine raw values (case-sensitive), else nothing.
std::optional<FoodDensityCategory> foodDensityCategoryFromRaw(const QString& raw);
QString displayName(FoodDensityCategory category);
// Grams per millilitre of the kind of food.
double gramsPerMl(FoodDensityCategory category);
