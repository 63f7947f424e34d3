/*
 * Joins the two halves of a macro target call: the grams come from the input, the kilocalories and
 * the effective date from the output. Both are read into records of optional fields, and the
 * required ones are checked afterwards. The output is tested first, and a failure in either half
 * gives no model.
 */
#include "chat/tools/SetMacroTargetsOutput.h"

#include "chat/tools/ToolJson.h"

namespace {

struct InputPayload {
    std::optional<double> proteinG;
    std::optional<double> carbsG;
    std::optional<double> fatG;
    std::optional<QString> targetTypeName;
    std::optional<QString> targetTypeId;

    static InputPayload fromJson(const JsonReader& json) {
        return {json.readIfPresent<double>(QStringLiteral("proteinG")),
                json.readIfPresent<double>(QStringLiteral("carbsG")),
                json.readIfPresent<double>(QStringLiteral("fatG")),
                json.readIfPresent<QString>(QStringLiteral("targetTypeName")),
                json.readIfPresent<QString>(QStringLiteral("targetTypeId"))};
    }
};

struct OutputPayload {
    std::optional<QString> effectiveDate;
    std::optional<qint64> kcal;
    std::optional<QString> targetTypeName;

    static OutputPayload fromJson(const JsonReader& json) {
        // Read for their types only.
        json.readIfPresent<bool>(QStringLiteral("ok"));
        json.readIfPresent<QString>(QStringLiteral("targetId"));
        return {json.readIfPresent<QString>(QStringLiteral("effectiveDate")),
                json.readIfPresent<qint64>(QStringLiteral("kcal")),
                json.readIfPresent<QString>(QStringLiteral("targetTypeName"))};
    }
};

} // namespace

std::optional<SetMacroTargetsOutput>
SetMacroTargetsOutput::fromTool(const std::optional<JSONValue>& toolInput,
                                const JSONValue& output) {
    const auto out = ToolJson::read(
        output, [](const JsonReader& json) { return OutputPayload::fromJson(json); });
    // The grams exist only in the input, so a missing input is as final here as a missing kcal.
    if (!out || !out->kcal || !out->effectiveDate || !toolInput)
        return std::nullopt;
    const auto in = ToolJson::read(
        *toolInput, [](const JsonReader& json) { return InputPayload::fromJson(json); });
    if (!in || !in->proteinG || !in->carbsG || !in->fatG)
        return std::nullopt;
    // This only tests that the grams can be rounded; the model keeps them as sent, so 120.5 stays
    // 120.5.
    if (!ToolJson::allWhole(*in->proteinG, *in->carbsG, *in->fatG))
        return std::nullopt;
    // The values are matched to the fields by position, so they must follow the order of
    // declaration. The output's name wins whenever it was sent, even when it is empty.
    return SetMacroTargetsOutput{
        *in->proteinG,       *in->carbsG,
        *in->fatG,           *out->kcal,
        *out->effectiveDate, out->targetTypeName ? out->targetTypeName : in->targetTypeName,
        in->targetTypeId};
}
