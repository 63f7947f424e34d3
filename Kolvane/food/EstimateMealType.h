#pragma once

#include <QString>

#include <array>
#include <optional>

// The meal an estimated food is logged under; the raw value is what the
// backend receives as `mealType`.
enum class EstimateMealType {
    breakfast,
    lunch,
    dinner,
    snack
};

inline constexpr std::array<EstimateMealType, 4> allEstimateMealTypes{
    EstimateMealType::breakfast, EstimateMealType::lunch, EstimateMealType::dinner,
    EstimateMealType::snack};

QString rawValue(EstimateMealType meal);
// Exactly one of the four raw values (case-sensitive), else nothing.
std::optional<EstimateMealType> estimateMealTypeFromRaw(const QString& raw);
// The meal a new estimate defaults to at this hour (0-23): breakfast from 4,
// lunch from 11, dinner from 16, a snack from 22 until 3.
EstimateMealType defaultMealForHour(int hour);
// "Breakfast", "Lunch", "Dinner", "Snack".
QString mealTitle(EstimateMealType meal);
