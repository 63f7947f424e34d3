/*
 * Builds a plan summary from a tool call in up to three separate reads: the required output
 * members, then the optional entry ids, then the date from the input. Keeping the reads apart
 * confines a failure to the part it belongs to.
 */
#include "chat/tools/CommitMealPlanOutput.h"

#include "chat/tools/ToolJson.h"

std::optional<CommitMealPlanOutput>
CommitMealPlanOutput::fromTool(const std::optional<JSONValue>& toolInput, const JSONValue& output) {
    struct Out {
        std::optional<QString> planId;
        std::optional<qint64> entryCount;
    };
    const auto out = ToolJson::read(output, [](const JsonReader& json) {
        return Out{json.readIfPresent<QString>(QStringLiteral("planId")),
                   json.readIfPresent<qint64>(QStringLiteral("entryCount"))};
    });
    if (!out || !out->planId || !out->entryCount)
        return std::nullopt;
    CommitMealPlanOutput model{*out->planId, std::nullopt, *out->entryCount, std::nullopt};
    // Read apart from the required pair: in the same read, a badly typed id list would also cost
    // the plan id and the count.
    const auto ids = ToolJson::read(output, [](const JsonReader& json) {
        return json.readIfPresent<QStringList>(QStringLiteral("entryIds"));
    });
    if (ids)
        model.entryIds = *ids;
    if (toolInput) {
        const auto date = ToolJson::read(*toolInput, [](const JsonReader& json) {
            return json.readIfPresent<QString>(QStringLiteral("planDate"));
        });
        if (date)
            model.planDate = *date;
    }
    return model;
}
