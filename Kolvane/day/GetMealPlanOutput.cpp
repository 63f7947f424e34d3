#include "day/GetMealPlanOutput.h"

#include "net/DecodingError.h"

namespace {

// Null reads as absent, like a missing key.
template <class T>
std::optional<T> optional(const JsonReader& json, const QString& key) {
    const auto child = json.memberIfPresent(key);
    if (!child || child->isNull())
        return std::nullopt;
    return child->read<T>();
}

} // namespace

GetMealPlanOutput::Macros GetMealPlanOutput::Macros::fromJson(const JsonReader& json) {
    return {json.read<double>(QStringLiteral("kcal")),
            json.read<double>(QStringLiteral("proteinG")),
            json.read<double>(QStringLiteral("carbsG")), json.read<double>(QStringLiteral("fatG"))};
}

GetMealPlanOutput::Food GetMealPlanOutput::Food::fromJson(const JsonReader& json) {
    Food food;
    food.id = optional<QString>(json, QStringLiteral("id"));
    food.name = json.read<QString>(QStringLiteral("name"));
    food.brand = optional<QString>(json, QStringLiteral("brand"));
    food.kcalPer100g = json.read<double>(QStringLiteral("kcalPer100g"));
    food.proteinG = json.read<double>(QStringLiteral("proteinG"));
    food.carbsG = json.read<double>(QStringLiteral("carbsG"));
    food.fatG = json.read<double>(QStringLiteral("fatG"));
    food.micros = optional<QMap<QString, double>>(json, QStringLiteral("micros"));
    return food;
}

GetMealPlanOutput::Entry GetMealPlanOutput::Entry::fromJson(const JsonReader& json) {
    Entry entry;
    entry.id = json.read<QString>(QStringLiteral("id"));
    entry.mealType = optional<QString>(json, QStringLiteral("mealType"));
    entry.amountG = optional<double>(json, QStringLiteral("amountG"));
    entry.verified = json.read<bool>(QStringLiteral("verified"));
    entry.food = json.read<Food>(QStringLiteral("food"));
    return entry;
}

GetMealPlanOutput::MealRow GetMealPlanOutput::MealRow::fromJson(const JsonReader& json) {
    MealRow row;
    row.mealType = json.read<QString>(QStringLiteral("mealType"));
    row.verifiedKcal = json.read<double>(QStringLiteral("verifiedKcal"));
    row.plannedKcal = json.read<double>(QStringLiteral("plannedKcal"));
    row.verifiedP = json.read<double>(QStringLiteral("verifiedP"));
    row.plannedP = json.read<double>(QStringLiteral("plannedP"));
    row.verifiedC = json.read<double>(QStringLiteral("verifiedC"));
    row.plannedC = json.read<double>(QStringLiteral("plannedC"));
    row.verifiedF = json.read<double>(QStringLiteral("verifiedF"));
    row.plannedF = json.read<double>(QStringLiteral("plannedF"));
    return row;
}

GetMealPlanOutput GetMealPlanOutput::fromJson(const JsonReader& json) {
    GetMealPlanOutput output;
    output.date = optional<QString>(json, QStringLiteral("date"));
    output.entries = json.read<QList<Entry>>(QStringLiteral("entries"));
    output.totals = json.read<Macros>(QStringLiteral("totals"));
    output.unverifiedTotals = optional<Macros>(json, QStringLiteral("unverifiedTotals"));
    output.mealBreakdown = json.read<QList<MealRow>>(QStringLiteral("mealBreakdown"));
    output.displayMealFilter = optional<QString>(json, QStringLiteral("displayMealFilter"));
    output.targets = optional<Macros>(json, QStringLiteral("targets"));
    return output;
}

std::optional<GetMealPlanOutput> GetMealPlanOutput::fromOutput(const QJsonValue& output) {
    try {
        return JsonReader(output).read<GetMealPlanOutput>();
    } catch (const std::exception&) {
        return std::nullopt;
    }
}
