/*
 * Joins the two halves of a tool call into one recipe summary: the output decides whether there is
 * a recipe and names it, the input supplies its weight and figures. The payload structs keep their
 * members optional, so decoding fails on a wrong type while `fromTool` decides which absences
 * matter. It returns nothing at the first gap, and fills the model only once all required members
 * are known to be there.
 */
#include "chat/tools/CommitRecipeOutput.h"

#include "chat/tools/ToolJson.h"

namespace {

struct OutputPayload {
    std::optional<QString> id;
    std::optional<QString> name;
    std::optional<bool> created; // read for its type only
    std::optional<QString> error;

    static OutputPayload fromJson(const JsonReader& json) {
        return {json.readIfPresent<QString>(QStringLiteral("id")),
                json.readIfPresent<QString>(QStringLiteral("name")),
                json.readIfPresent<bool>(QStringLiteral("created")),
                json.readIfPresent<QString>(QStringLiteral("error"))};
    }
};

// Only the number of ingredients is used later. Reading both texts still makes an ingredient with
// a wrongly typed member fail the whole input.
struct Ingredient {
    std::optional<QString> foodId;
    std::optional<QString> foodName;

    static Ingredient fromJson(const JsonReader& json) {
        return {json.readIfPresent<QString>(QStringLiteral("foodId")),
                json.readIfPresent<QString>(QStringLiteral("foodName"))};
    }
};

struct Derived {
    std::optional<double> kcal;
    std::optional<double> proteinG;
    std::optional<double> carbsG;
    std::optional<double> fatG;

    static Derived fromJson(const JsonReader& json) {
        return {json.readIfPresent<double>(QStringLiteral("kcal")),
                json.readIfPresent<double>(QStringLiteral("proteinG")),
                json.readIfPresent<double>(QStringLiteral("carbsG")),
                json.readIfPresent<double>(QStringLiteral("fatG"))};
    }
};

struct InputPayload {
    std::optional<QString> name; // read for its type only
    std::optional<QString> cookingMethod;
    std::optional<double> cookedWeightG;
    std::optional<QList<Ingredient>> ingredients;
    std::optional<Derived> derivedPer100g;

    static InputPayload fromJson(const JsonReader& json) {
        return {json.readIfPresent<QString>(QStringLiteral("name")),
                json.readIfPresent<QString>(QStringLiteral("cookingMethod")),
                json.readIfPresent<double>(QStringLiteral("cookedWeightG")),
                json.readIfPresent<QList<Ingredient>>(QStringLiteral("ingredients")),
                json.readIfPresent<Derived>(QStringLiteral("derivedPer100g"))};
    }
};

} // namespace

std::optional<CommitRecipeOutput>
CommitRecipeOutput::fromTool(const std::optional<JSONValue>& toolInput, const JSONValue& output) {
    const auto out = ToolJson::read(
        output, [](const JsonReader& json) { return OutputPayload::fromJson(json); });
    // `error` counts by its presence, so even an empty text refuses the result. This check must
    // also come before the input is read, since the next step dereferences `toolInput`.
    if (!out || out->error || !out->id || !out->name || !toolInput)
        return std::nullopt;
    const auto in = ToolJson::read(
        *toolInput, [](const JsonReader& json) { return InputPayload::fromJson(json); });
    if (!in || !in->cookedWeightG || !in->derivedPer100g)
        return std::nullopt;
    const Derived& d = *in->derivedPer100g;
    if (!d.kcal || !d.proteinG || !d.carbsG || !d.fatG)
        return std::nullopt;
    CommitRecipeOutput model;
    model.foodId = *out->id;
    model.name = *out->name;
    model.cookingMethod = in->cookingMethod;
    model.cookedWeightG = *in->cookedWeightG;
    // An absent list counts as zero, the same as an empty one. Ingredients without a food id or
    // name are still counted.
    model.ingredientCount = in->ingredients ? in->ingredients->size() : 0;
    // Only the calories become a whole number: 251.6 gives 252, while the macros keep their
    // fractions. A figure beyond the 64-bit range is held at the limit and does not refuse the
    // recipe.
    model.kcalPer100g = ToolJson::clampedWholeNumber(*d.kcal);
    model.proteinG = *d.proteinG;
    model.carbsG = *d.carbsG;
    model.fatG = *d.fatG;
    return model;
}
