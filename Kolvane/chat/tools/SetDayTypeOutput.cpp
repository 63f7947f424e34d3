/*
 * Reads the answer of a day type switch into a record of optional fields, then demands the date
 * and the type id before it builds the model. The source, type name and macros may be missing and
 * are passed on as they are. The tool's input plays no part.
 */
#include "chat/tools/SetDayTypeOutput.h"

#include "chat/tools/ToolJson.h"

namespace {

struct Payload {
    std::optional<QString> localDate;
    std::optional<QString> targetTypeId;
    std::optional<QString> source;
    std::optional<QString> targetTypeName;
    std::optional<DayMacros> macros;

    static Payload fromJson(const JsonReader& json) {
        json.readIfPresent<bool>(QStringLiteral("ok")); // must be a Boolean when sent
        return {json.readIfPresent<QString>(QStringLiteral("localDate")),
                json.readIfPresent<QString>(QStringLiteral("targetTypeId")),
                json.readIfPresent<QString>(QStringLiteral("source")),
                json.readIfPresent<QString>(QStringLiteral("targetTypeName")),
                json.readIfPresent<DayMacros>(QStringLiteral("macros"))};
    }
};

} // namespace

std::optional<SetDayTypeOutput> SetDayTypeOutput::fromToolOutput(const JSONValue& output) {
    const auto payload =
        ToolJson::read(output, [](const JsonReader& json) { return Payload::fromJson(json); });
    if (!payload || !payload->localDate || !payload->targetTypeId)
        return std::nullopt;
    if (const auto& m = payload->macros) {
        // A gram figure that was not sent counts as 0, which rounds, so only one that was sent can
        // fail: 1e19 is beyond the 64-bit range and discards the model.
        if (!ToolJson::allWhole(m->proteinG.value_or(0), m->carbsG.value_or(0),
                                m->fatG.value_or(0)))
            return std::nullopt;
    }
    return SetDayTypeOutput{*payload->localDate, *payload->targetTypeId, payload->source,
                            payload->targetTypeName, payload->macros};
}
