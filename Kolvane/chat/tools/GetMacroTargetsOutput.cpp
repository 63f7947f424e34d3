/*
 * Turns the tool's JSON into target records in two steps: the payload is read with its figures as
 * plain doubles, then each target goes through one conversion that rounds its kcal. One target
 * that fails to convert rejects the whole output, so the caller gets a complete model or nothing.
 */
#include "chat/tools/GetMacroTargetsOutput.h"

#include "chat/tools/ToolJson.h"

namespace {

// The wire form of a target: its kcal is any number until it is rounded.
struct Row {
    QString id;
    QString effectiveDate;
    double kcal = 0;
    double proteinG = 0;
    double carbsG = 0;
    double fatG = 0;

    static Row fromJson(const JsonReader& json) {
        // Filled by position: the order must follow the members above, as two swapped doubles
        // would still compile.
        return {json.read<QString>(QStringLiteral("id")),
                json.read<QString>(QStringLiteral("effectiveDate")),
                json.read<double>(QStringLiteral("kcal")),
                json.read<double>(QStringLiteral("proteinG")),
                json.read<double>(QStringLiteral("carbsG")),
                json.read<double>(QStringLiteral("fatG"))};
    }
};

struct Payload {
    std::optional<Row> current;
    std::optional<QList<Row>> history;

    static Payload fromJson(const JsonReader& json) {
        return {json.readIfPresent<Row>(QStringLiteral("current")),
                json.readIfPresent<QList<Row>>(QStringLiteral("history"))};
    }
};

std::optional<GetMacroTargetsOutput::Target> targetOf(const Row& row) {
    const std::optional<qint64> kcal = ToolJson::wholeNumber(row.kcal);
    if (!kcal)
        return std::nullopt;
    return GetMacroTargetsOutput::Target{row.id,       row.effectiveDate, *kcal,
                                         row.proteinG, row.carbsG,        row.fatG};
}

} // namespace

std::optional<GetMacroTargetsOutput>
GetMacroTargetsOutput::fromToolOutput(const JSONValue& output) {
    const std::optional<Payload> payload =
        ToolJson::read(output, [](const JsonReader& json) { return Payload::fromJson(json); });
    if (!payload)
        return std::nullopt;
    GetMacroTargetsOutput model;
    if (payload->current) {
        model.current = targetOf(*payload->current);
        // The payload had a current target, so an empty one here means its kcal did not round; a
        // payload without one skips this and stays valid.
        if (!model.current)
            return std::nullopt;
    }
    // value_or returns a list by value, which the loop keeps alive to its end.
    for (const Row& row : payload->history.value_or(QList<Row>{})) {
        const std::optional<Target> target = targetOf(row);
        if (!target)
            return std::nullopt;
        model.history.append(*target);
    }
    return model;
}
