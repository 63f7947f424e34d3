/*
 * Joins both halves of one call into a single model. The output proves that a food was logged and
 * may supply its name and date, while the input supplies the meal, the amounts and the items. The
 * input is read only after the output has passed its tests, and one missing amount drops the whole
 * model.
 */
#include "chat/tools/CommitFoodEstimateOutput.h"

#include "chat/tools/ToolJson.h"

namespace {

struct OutputPayload {
    std::optional<QString> foodId;
    std::optional<QString> foodName;
    std::optional<bool> created; // read for its type only
    std::optional<QString> date;
    std::optional<QString> error;

    static OutputPayload fromJson(const JsonReader& json) {
        return {json.readIfPresent<QString>(QStringLiteral("foodId")),
                json.readIfPresent<QString>(QStringLiteral("foodName")),
                json.readIfPresent<bool>(QStringLiteral("created")),
                json.readIfPresent<QString>(QStringLiteral("date")),
                json.readIfPresent<QString>(QStringLiteral("error"))};
    }
};

// The amounts are matched by position: index 1 is protein in both key tables, in `base`, in
// `override` and in the `amounts` array of fromTool. A change of order has to be made in all of
// them, and in the assignments to the model.
struct InputPayload {
    std::optional<QString> name;
    std::optional<QString> mealType;
    std::optional<QString> date;
    // Quantity, protein, carbs, fat, kcal: the base value and its override.
    std::optional<double> base[5];
    std::optional<double> override[5];
    std::optional<QList<EstimateItem>> items;

    static InputPayload fromJson(const JsonReader& json) {
        static const char* const baseKeys[5] = {"fullQuantityG", "proteinPer100g", "carbsPer100g",
                                                "fatPer100g", "kcalPer100g"};
        static const char* const overrideKeys[5] = {
            "overrideFullQuantityG", "overrideProteinPer100g", "overrideCarbsPer100g",
            "overrideFatPer100g", "overrideKcalPer100g"};
        InputPayload in;
        in.name = json.readIfPresent<QString>(QStringLiteral("name"));
        in.mealType = json.readIfPresent<QString>(QStringLiteral("mealType"));
        in.date = json.readIfPresent<QString>(QStringLiteral("date"));
        for (int i = 0; i < 5; ++i) {
            in.base[i] = json.readIfPresent<double>(QString::fromLatin1(baseKeys[i]));
            in.override[i] = json.readIfPresent<double>(QString::fromLatin1(overrideKeys[i]));
        }
        in.items = json.readIfPresent<QList<EstimateItem>>(QStringLiteral("items"));
        return in;
    }
};

} // namespace

std::optional<CommitFoodEstimateOutput>
CommitFoodEstimateOutput::fromTool(const std::optional<JSONValue>& toolInput,
                                   const JSONValue& output) {
    const auto out = ToolJson::read(
        output, [](const JsonReader& json) { return OutputPayload::fromJson(json); });
    // Presence is tested, not content, so an `error` holding an empty string still drops the call.
    // Testing `toolInput` here is what allows the dereference below.
    if (!out || out->error || !out->foodId || !toolInput)
        return std::nullopt;
    const auto in = ToolJson::read(
        *toolInput, [](const JsonReader& json) { return InputPayload::fromJson(json); });
    if (!in)
        return std::nullopt;
    double amounts[5];
    for (int i = 0; i < 5; ++i) {
        // An override wins by being present, even when it is 0. A base protein of 20 with an
        // override of 0 gives 0, the base alone gives 20, and neither gives no model.
        const std::optional<double> value = in->override[i] ? in->override[i] : in->base[i];
        if (!value)
            return std::nullopt;
        amounts[i] = *value;
    }
    CommitFoodEstimateOutput model;
    // The logged name comes before the name in the input. Lacking both is not a failure and leaves
    // the name empty.
    model.foodName = out->foodName.value_or(in->name.value_or(QString()));
    model.mealType = in->mealType;
    // The output's date wins over the input's, and the field stays empty when neither has one.
    model.date = out->date ? out->date : in->date;
    model.fullQuantityG = amounts[0];
    model.proteinPer100g = amounts[1];
    model.carbsPer100g = amounts[2];
    model.fatPer100g = amounts[3];
    model.kcalPer100g = amounts[4];
    // Items are taken as the input lists them: an overridden quantity does not rescale them.
    // Absent items become an empty list.
    model.items = in->items.value_or(QList<EstimateItem>{});
    return model;
}
