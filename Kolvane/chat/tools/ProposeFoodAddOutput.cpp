/*
 * Builds a food proposal from two JSON values: the tool's output for the macros, flag and
 * look-alikes, and its input for the name, brand, serving and barcode. Both are first read into
 * private payload structs with optional members, then checked, then copied into the public model,
 * so a caller sees a full proposal or nothing. The confirm body is later made from that model plus
 * a visibility choice.
 */
#include "chat/tools/ProposeFoodAddOutput.h"

#include "chat/tools/ToolJson.h"

namespace {

// Members are optional so that an answer holding just an error still reads and is turned down by
// fromTool's own checks, as is one that lacks a macro.
struct OutputPayload {
    struct Macros {
        std::optional<double> proteinG;
        std::optional<double> carbsG;
        std::optional<double> fatG;
        std::optional<double> calories;

        static Macros fromJson(const JsonReader& json) {
            return {json.readIfPresent<double>(QStringLiteral("proteinG")),
                    json.readIfPresent<double>(QStringLiteral("carbsG")),
                    json.readIfPresent<double>(QStringLiteral("fatG")),
                    json.readIfPresent<double>(QStringLiteral("calories"))};
        }
    };
    // A listed candidate must carry an id and a name; brand may be missing.
    struct Dup {
        QString id;
        QString name;
        std::optional<QString> brand;

        static Dup fromJson(const JsonReader& json) {
            return {json.read<QString>(QStringLiteral("id")),
                    json.read<QString>(QStringLiteral("name")),
                    json.readIfPresent<QString>(QStringLiteral("brand"))};
        }
    };

    std::optional<bool> ok; // read for its type, never tested
    std::optional<Macros> normalizedMacros;
    std::optional<QList<Dup>> dupCandidates;
    std::optional<QString> error;
    std::optional<bool> isPublic;

    static OutputPayload fromJson(const JsonReader& json) {
        return {json.readIfPresent<bool>(QStringLiteral("ok")),
                json.readIfPresent<Macros>(QStringLiteral("normalizedMacros")),
                json.readIfPresent<QList<Dup>>(QStringLiteral("dupCandidates")),
                json.readIfPresent<QString>(QStringLiteral("error")),
                json.readIfPresent<bool>(QStringLiteral("isPublic"))};
    }
};

struct InputPayload {
    std::optional<QString> name;
    std::optional<QString> brand;
    std::optional<double> servingSizeG;
    std::optional<QString> servingLabel;
    std::optional<QString> barcode;

    static InputPayload fromJson(const JsonReader& json) {
        return {json.readIfPresent<QString>(QStringLiteral("name")),
                json.readIfPresent<QString>(QStringLiteral("brand")),
                json.readIfPresent<double>(QStringLiteral("servingSizeG")),
                json.readIfPresent<QString>(QStringLiteral("servingLabel")),
                json.readIfPresent<QString>(QStringLiteral("barcode"))};
    }
};

} // namespace

std::optional<ProposeFoodAddOutput>
ProposeFoodAddOutput::fromTool(const std::optional<JSONValue>& toolInput, const JSONValue& output) {
    const auto out = ToolJson::read(
        output, [](const JsonReader& json) { return OutputPayload::fromJson(json); });
    // An error rejects the proposal even when macros came with it, and an empty error text counts
    // too, since presence is tested and not content.
    if (!out || out->error || !out->normalizedMacros)
        return std::nullopt;
    const OutputPayload::Macros& macros = *out->normalizedMacros;
    // Presence is tested, so 0 g of fat is a valid reading while a missing fat is not.
    if (!macros.proteinG || !macros.carbsG || !macros.fatG || !macros.calories)
        return std::nullopt;
    if (!toolInput)
        return std::nullopt;
    const auto in = ToolJson::read(
        *toolInput, [](const JsonReader& json) { return InputPayload::fromJson(json); });
    if (!in || !in->name)
        return std::nullopt;
    // Energy is the one macro stored as an integer; a value wholeNumber cannot convert drops the
    // whole proposal.
    const std::optional<qint64> calories = ToolJson::wholeNumber(*macros.calories);
    if (!calories)
        return std::nullopt;

    ProposeFoodAddOutput model;
    model.name = *in->name;
    model.brand = in->brand;
    model.proteinG = *macros.proteinG;
    model.carbsG = *macros.carbsG;
    model.fatG = *macros.fatG;
    model.calories = *calories;
    model.servingSizeG = in->servingSizeG;
    model.servingLabel = in->servingLabel;
    model.barcode = in->barcode;
    model.isPublic = out->isPublic;
    // A missing list gives no candidates, the same as an empty one.
    for (const OutputPayload::Dup& dup : out->dupCandidates.value_or(QList<OutputPayload::Dup>{}))
        model.dupCandidates.append({dup.id, dup.name, dup.brand});
    return model;
}

// Visibility comes from the argument, not from this proposal's own isPublic, and dupCandidates
// stay out of the body.
ConfirmFoodAddBody ProposeFoodAddOutput::confirmBody(bool isPublicChoice) const {
    ConfirmFoodAddBody body;
    body.name = name;
    body.brand = brand;
    body.proteinG = proteinG;
    body.carbsG = carbsG;
    body.fatG = fatG;
    body.calories = calories;
    body.servingSizeG = servingSizeG;
    body.servingLabel = servingLabel;
    body.barcode = barcode;
    body.isPublic = isPublicChoice;
    return body;
}
