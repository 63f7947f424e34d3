/*
 * Turns a recipe answer into the card's model in two stages. The JSON is first read into a private
 * payload that keeps absent keys apart from zeros; then the required ones are checked, energies
 * are made whole numbers, defaults are filled in and ingredients copied in order. A failure at
 * either stage gives nothing, so no half-filled recipe gets out.
 */
#include "chat/tools/ProposeRecipeOutput.h"

#include "chat/tools/ToolJson.h"

#include <QJsonArray>
#include <QJsonObject>

namespace {

struct Macros {
    double kcal = 0;
    double proteinG = 0;
    double carbsG = 0;
    double fatG = 0;

    static Macros fromJson(const JsonReader& json) {
        return {json.read<double>(QStringLiteral("kcal")),
                json.read<double>(QStringLiteral("proteinG")),
                json.read<double>(QStringLiteral("carbsG")),
                json.read<double>(QStringLiteral("fatG"))};
    }
};

// An ingredient without a foodId is accepted; the other members are required.
struct Ing {
    std::optional<QString> foodId;
    QString foodName;
    double amountG = 0;
    double cookedG = 0;
    Macros contribution;

    static Ing fromJson(const JsonReader& json) {
        return {json.readIfPresent<QString>(QStringLiteral("foodId")),
                json.read<QString>(QStringLiteral("foodName")),
                json.read<double>(QStringLiteral("amountG")),
                json.read<double>(QStringLiteral("cookedG")),
                json.read<Macros>(QStringLiteral("contribution"))};
    }
};

// How many elements "unresolved" holds, whatever they are; it must be an
// array when present.
qsizetype countUnresolved(const JsonReader& json) {
    // The array is reached through the raw JSON value because its elements may be of mixed types
    // and need no decoding.
    const QJsonValue value = json.value().toObject().value(QStringLiteral("unresolved"));
    if (value.isNull() || value.isUndefined())
        return 0;
    // The raw value knows no path, so the member is fetched again through the reader to report the
    // mismatch at its key.
    if (!value.isArray())
        json.member(QStringLiteral("unresolved")).failTypeMismatch(QStringLiteral("Array"));
    return value.toArray().size();
}

// Optional members let an answer with nothing but an error be read and then refused by
// fromToolOutput, which can also tell a missing value from a zero.
struct Payload {
    std::optional<QString> name;
    std::optional<QString> cookingMethod;
    std::optional<double> estimatedCookedWeightG;
    std::optional<bool> cookedWeightOverridden;
    std::optional<QList<Ing>> perIngredient;
    qsizetype unresolvedCount = 0; // elements of any kind
    std::optional<Macros> totalMacros;
    std::optional<Macros> derivedPer100g;
    std::optional<QString> confidence;
    std::optional<bool> partialData;
    std::optional<QString> error;

    static Payload fromJson(const JsonReader& json) {
        return {json.readIfPresent<QString>(QStringLiteral("name")),
                json.readIfPresent<QString>(QStringLiteral("cookingMethod")),
                json.readIfPresent<double>(QStringLiteral("estimatedCookedWeightG")),
                json.readIfPresent<bool>(QStringLiteral("cookedWeightOverridden")),
                json.readIfPresent<QList<Ing>>(QStringLiteral("perIngredient")),
                countUnresolved(json),
                json.readIfPresent<Macros>(QStringLiteral("totalMacros")),
                json.readIfPresent<Macros>(QStringLiteral("derivedPer100g")),
                json.readIfPresent<QString>(QStringLiteral("confidence")),
                json.readIfPresent<bool>(QStringLiteral("partialData")),
                json.readIfPresent<QString>(QStringLiteral("error"))};
    }
};

} // namespace

std::optional<ProposeRecipeOutput> ProposeRecipeOutput::fromToolOutput(const JSONValue& output) {
    const auto payload =
        ToolJson::read(output, [](const JsonReader& json) { return Payload::fromJson(json); });
    // An error refuses the recipe even beside complete figures; a missing ingredient list does
    // not.
    if (!payload || payload->error || !payload->name || !payload->estimatedCookedWeightG ||
        !payload->totalMacros || !payload->derivedPer100g)
        return std::nullopt;
    // Both energies are converted before the model is built, since one that has no whole number
    // refuses the recipe.
    const auto kcalTotal = ToolJson::wholeNumber(payload->totalMacros->kcal);
    const auto kcalPer100g = ToolJson::wholeNumber(payload->derivedPer100g->kcal);
    if (!kcalTotal || !kcalPer100g)
        return std::nullopt;

    ProposeRecipeOutput model;
    model.name = *payload->name;
    model.cookingMethod = payload->cookingMethod;
    model.estimatedCookedWeightG = *payload->estimatedCookedWeightG;
    model.cookedWeightOverridden = payload->cookedWeightOverridden.value_or(false);
    const QList<Ing> ingredients = payload->perIngredient.value_or(QList<Ing>{});
    for (qsizetype i = 0; i < ingredients.size(); ++i) {
        const Ing& ing = ingredients[i];
        // One ingredient whose energy cannot be converted gives up the recipe, not just that row,
        // so the list cannot silently miss an item.
        const auto kcal = ToolJson::wholeNumber(ing.contribution.kcal);
        if (!kcal)
            return std::nullopt;
        Ingredient ingredient;
        // The position keeps two unlinked items of one name apart: "Salt" at index 2 becomes
        // "2-Salt". An item with a foodId uses it as it stands, so the same food listed twice
        // shares an id.
        ingredient.id = ing.foodId.value_or(QString::number(i) + QLatin1Char('-') + ing.foodName);
        ingredient.foodName = ing.foodName;
        ingredient.amountG = ing.amountG;
        ingredient.cookedG = ing.cookedG;
        ingredient.kcal = *kcal;
        ingredient.proteinG = ing.contribution.proteinG;
        ingredient.carbsG = ing.contribution.carbsG;
        ingredient.fatG = ing.contribution.fatG;
        model.perIngredient.append(ingredient);
    }
    model.unresolvedCount = payload->unresolvedCount;
    // These figures come from the answer as sent and are not summed from the ingredients above.
    model.kcalTotal = *kcalTotal;
    model.proteinTotalG = payload->totalMacros->proteinG;
    model.carbsTotalG = payload->totalMacros->carbsG;
    model.fatTotalG = payload->totalMacros->fatG;
    model.kcalPer100g = *kcalPer100g;
    model.proteinPer100g = payload->derivedPer100g->proteinG;
    model.carbsPer100g = payload->derivedPer100g->carbsG;
    model.fatPer100g = payload->derivedPer100g->fatG;
    const QString confidence = payload->confidence.value_or(QStringLiteral("medium"));
    // The match is exact, so "High" or an unknown word ends up as medium, the same as a missing
    // confidence.
    model.confidence = confidence == QLatin1String("high")  ? Confidence::high
                       : confidence == QLatin1String("low") ? Confidence::low
                                                            : Confidence::medium;
    model.partialData = payload->partialData.value_or(false);
    return model;
}
