/*
 * Builds the card model of one call in two independent reads. The output is read into a payload of
 * optional fields, and its status then picks which of them becomes the shown name. The input is
 * read apart from that and can only add the user's term, so a missing or unreadable input never
 * costs the model.
 */
#include "chat/tools/AutoAddUsdaFoodOutput.h"

#include "chat/tools/ToolJson.h"

namespace {

struct OutputPayload {
    std::optional<QString> status;
    std::optional<QString> foodId;
    std::optional<QString> name;
    std::optional<QString> description;
    std::optional<qint64> fdcId;
    std::optional<QString> reason;

    static OutputPayload fromJson(const JsonReader& json) {
        return {json.readIfPresent<QString>(QStringLiteral("status")),
                json.readIfPresent<QString>(QStringLiteral("foodId")),
                json.readIfPresent<QString>(QStringLiteral("name")),
                json.readIfPresent<QString>(QStringLiteral("description")),
                json.readIfPresent<qint64>(QStringLiteral("fdcId")),
                json.readIfPresent<QString>(QStringLiteral("reason"))};
    }
};

} // namespace

std::optional<AutoAddUsdaFoodOutput>
AutoAddUsdaFoodOutput::fromTool(const std::optional<JSONValue>& toolInput,
                                const JSONValue& output) {
    const auto out = ToolJson::read(
        output, [](const JsonReader& json) { return OutputPayload::fromJson(json); });
    if (!out || !out->status)
        return std::nullopt;
    AutoAddUsdaFoodOutput model;
    if (toolInput) {
        // The result is an optional inside an optional: the outer one is empty when the input does
        // not read, the inner one when it reads without `userTerm`. Both cases leave the model's
        // term empty.
        const auto term = ToolJson::read(*toolInput, [](const JsonReader& json) {
            return json.readIfPresent<QString>(QStringLiteral("userTerm"));
        });
        if (term)
            model.userTerm = *term;
    }
    if (*out->status == QLatin1String("added")) {
        if (!out->name)
            return std::nullopt;
        model.status = Status::added;
        model.name = *out->name;
    } else if (*out->status == QLatin1String("confirm_required")) {
        // With only `description` "Oats, raw", this status gives the name "Oats, raw", while
        // "added" gives nothing.
        if (!out->description)
            return std::nullopt;
        model.status = Status::confirmRequired;
        model.name = *out->description;
    } else {
        return std::nullopt;
    }
    return model;
}
