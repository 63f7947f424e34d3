/*
 * Decodes the meal plan tool's output into typed records. Control runs from the tool value through
 * plain JSON to the nested readers, and both entry points turn a failure into nullopt, so a caller
 * gets either a complete output or none. The fromJson functions let their errors through and rely
 * on fromOutput to catch them.
 */
#include "day/GetMealPlanOutput.h"

#include "net/DecodingError.h"
#include "net/JsonWriter.h"

GetMealPlanOutput::Macros GetMealPlanOutput::Macros::fromJson(const JsonReader& json) {
    // Filled by position, and all four values are doubles: this order has to match the order of
    // the members in Macros, since a swap would still compile.
    return {json.read<double>(QStringLiteral("kcal")),
            json.read<double>(QStringLiteral("proteinG")),
            json.read<double>(QStringLiteral("carbsG")), json.read<double>(QStringLiteral("fatG"))};
}

GetMealPlanOutput::Entry GetMealPlanOutput::Entry::fromJson(const JsonReader& json) {
    Entry entry;
    entry.id = json.read<QString>(QStringLiteral("id"));
    entry.mealType = json.readIfPresent<QString>(QStringLiteral("mealType"));
    // An entry without an amount stays distinct from one of 0 grams.
    entry.amountG = json.readIfPresent<double>(QStringLiteral("amountG"));
    entry.verified = json.read<bool>(QStringLiteral("verified"));
    entry.food = json.read<Food>(QStringLiteral("food"));
    return entry;
}

GetMealPlanOutput GetMealPlanOutput::fromJson(const JsonReader& json) {
    GetMealPlanOutput output;
    output.date = json.readIfPresent<QString>(QStringLiteral("date"));
    output.entries = json.read<QList<Entry>>(QStringLiteral("entries"));
    output.totals = json.read<Macros>(QStringLiteral("totals"));
    output.unverifiedTotals = json.readIfPresent<Macros>(QStringLiteral("unverifiedTotals"));
    output.mealBreakdown = json.read<QList<MealRow>>(QStringLiteral("mealBreakdown"));
    output.displayMealFilter = json.readIfPresent<QString>(QStringLiteral("displayMealFilter"));
    output.targets = json.readIfPresent<Macros>(QStringLiteral("targets"));
    return output;
}

std::optional<GetMealPlanOutput> GetMealPlanOutput::fromOutput(const QJsonValue& output) {
    try {
        return JsonReader(output).read<GetMealPlanOutput>();
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::optional<GetMealPlanOutput> GetMealPlanOutput::fromToolOutput(const JSONValue& output) {
    QJsonValue json;
    try {
        json = output.toJson();
    } catch (const EncodingError&) {
        return std::nullopt;
    }
    // Strings, arrays and null are turned away here, before a reader is built on them.
    if (!json.isObject())
        return std::nullopt;
    return fromOutput(json);
}
