/*
 * Ties each meal to its backend text, its translated title and the hours it is the default for.
 * Reading a raw text searches the list of meals with the same function that writes it, so the two
 * directions agree for every meal in that list.
 */
#include "food/EstimateMealType.h"

#include <QCoreApplication>

QString rawValue(EstimateMealType meal) {
    switch (meal) {
    case EstimateMealType::breakfast:
        return QStringLiteral("breakfast");
    case EstimateMealType::lunch:
        return QStringLiteral("lunch");
    case EstimateMealType::dinner:
        return QStringLiteral("dinner");
    case EstimateMealType::snack:
        return QStringLiteral("snack");
    }
    // Reached only with a value cast from outside the enum, which yields a null string.
    return {};
}

std::optional<EstimateMealType> estimateMealTypeFromRaw(const QString& raw) {
    for (EstimateMealType meal : allEstimateMealTypes) {
        if (rawValue(meal) == raw)
            return meal;
    }
    return std::nullopt;
}

EstimateMealType defaultMealForHour(int hour) {
    if (hour >= 4 && hour <= 10)
        return EstimateMealType::breakfast;
    if (hour >= 11 && hour <= 15)
        return EstimateMealType::lunch;
    if (hour >= 16 && hour <= 21)
        return EstimateMealType::dinner;
    // Late evening and night both fall through to here: 23 and 2 miss every range above.
    return EstimateMealType::snack;
}

QString mealTitle(EstimateMealType meal) {
    switch (meal) {
    case EstimateMealType::breakfast:
        return QCoreApplication::translate("EstimateMealType", "Breakfast");
    case EstimateMealType::lunch:
        return QCoreApplication::translate("EstimateMealType", "Lunch");
    case EstimateMealType::dinner:
        return QCoreApplication::translate("EstimateMealType", "Dinner");
    case EstimateMealType::snack:
        return QCoreApplication::translate("EstimateMealType", "Snack");
    }
    return {};
}
