/*
 * Turns the output of the tool call into the model its card draws, or into nothing. The JSON is
 * first read into a private payload whose optional members tell an absent figure from a zero one,
 * and only then are the figures checked and moved into the public type. Checks run before each
 * assignment, so a caller gets a complete model or none.
 */
#include "chat/tools/VerifyMealEntriesOutput.h"

#include "chat/tools/ToolJson.h"

namespace {

struct M {
    double kcal = 0;
    double proteinG = 0;
    double carbsG = 0;
    double fatG = 0;

    static M fromJson(const JsonReader& json) {
        return {json.read<double>(QStringLiteral("kcal")),
                json.read<double>(QStringLiteral("proteinG")),
                json.read<double>(QStringLiteral("carbsG")),
                json.read<double>(QStringLiteral("fatG"))};
    }
};

// The optionals let fromToolOutput() decide what is required: a missing `targets` is accepted,
// while a missing count or total rejects the output.
struct Payload {
    std::optional<qint64> verifiedCount;
    std::optional<M> totalsAfter;
    std::optional<M> targets;

    static Payload fromJson(const JsonReader& json) {
        return {json.readIfPresent<qint64>(QStringLiteral("verifiedCount")),
                json.readIfPresent<M>(QStringLiteral("totalsAfter")),
                json.readIfPresent<M>(QStringLiteral("targets"))};
    }
};

// Only kcal is replaced by its whole number. The three gram figures are checked but passed on
// unrounded, so 12.4 stays 12.4 in the result.
std::optional<VerifyMealEntriesOutput::Macros> macrosOf(const M& m) {
    const auto kcal = ToolJson::wholeNumber(m.kcal);
    if (!kcal || !ToolJson::allWhole(m.proteinG, m.carbsG, m.fatG))
        return std::nullopt;
    return VerifyMealEntriesOutput::Macros{*kcal, m.proteinG, m.carbsG, m.fatG};
}

} // namespace

std::optional<VerifyMealEntriesOutput>
VerifyMealEntriesOutput::fromToolOutput(const JSONValue& output) {
    const auto payload =
        ToolJson::read(output, [](const JsonReader& json) { return Payload::fromJson(json); });
    if (!payload || !payload->verifiedCount || !payload->totalsAfter)
        return std::nullopt;
    VerifyMealEntriesOutput model;
    model.verifiedCount = *payload->verifiedCount;
    const auto totals = macrosOf(*payload->totalsAfter);
    if (!totals)
        return std::nullopt;
    model.totalsAfter = *totals;
    if (payload->targets) {
        const auto targets = macrosOf(*payload->targets);
        if (!targets)
            return std::nullopt;
        // The card shows each target minus its total in whole grams.
        const M& t = *payload->targets;
        // Figures that pass one by one do not settle their difference, which can be larger than
        // either: a target of 5 and a total of -3 give 8.
        const M& a = *payload->totalsAfter;
        if (!ToolJson::allWhole(t.proteinG - a.proteinG, t.carbsG - a.carbsG, t.fatG - a.fatG))
            return std::nullopt;
        model.targets = *targets;
    }
    return model;
}
