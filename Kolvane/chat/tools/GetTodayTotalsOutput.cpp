/*
 * Reads the tool's answer into a model, then tests whether its figures can be shown as whole
 * numbers before handing it out. The rounded values serve the test alone: the model keeps the
 * doubles as they were read.
 */
#include "chat/tools/GetTodayTotalsOutput.h"

#include "chat/tools/ToolJson.h"

GetTodayTotalsOutput::Macros GetTodayTotalsOutput::Macros::fromJson(const JsonReader& json) {
    return {json.read<double>(QStringLiteral("kcal")),
            json.read<double>(QStringLiteral("proteinG")),
            json.read<double>(QStringLiteral("carbsG")), json.read<double>(QStringLiteral("fatG"))};
}

GetTodayTotalsOutput GetTodayTotalsOutput::fromJson(const JsonReader& json) {
    GetTodayTotalsOutput output;
    output.date = json.readIfPresent<QString>(QStringLiteral("date"));
    // The one required member: without totals the read fails, while the other three may be absent.
    output.totals = json.read<Macros>(QStringLiteral("totals"));
    output.targets = json.readIfPresent<Macros>(QStringLiteral("targets"));
    output.remainingKcal = json.readIfPresent<double>(QStringLiteral("remainingKcal"));
    return output;
}

std::optional<GetTodayTotalsOutput> GetTodayTotalsOutput::fromToolOutput(const JSONValue& output) {
    auto model = ToolJson::read(output, [](const JsonReader& json) { return fromJson(json); });
    if (!model)
        return std::nullopt;
    // The card shows every eaten figure, every target and each difference of
    // a target and a rounded eaten figure as whole numbers.
    const Macros& eaten = model->totals;
    for (double value : {eaten.kcal, eaten.proteinG, eaten.carbsG, eaten.fatG}) {
        if (!ToolJson::wholeNumber(value))
            return std::nullopt;
    }
    if (const auto& targets = model->targets) {
        // Pairs each target with the eaten figure it is compared with.
        const std::pair<double, double> columns[] = {{targets->kcal, eaten.kcal},
                                                     {targets->proteinG, eaten.proteinG},
                                                     {targets->carbsG, eaten.carbsG},
                                                     {targets->fatG, eaten.fatG}};
        for (const auto& [target, value] : columns) {
            // Dereferenced without a test because the loop above has already shown that all four
            // eaten figures round.
            const double rounded = double(*ToolJson::wholeNumber(value));
            // Both tests are needed: a target of 9e18 fits 64 bits, but less an eaten -9e18 it
            // gives 1.8e19, which does not.
            if (!ToolJson::wholeNumber(target) || !ToolJson::wholeNumber(target - rounded))
                return std::nullopt;
        }
    }
    return model;
}
