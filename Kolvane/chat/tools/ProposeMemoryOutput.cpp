/*
 * Reads a proposed memory in a single pass and gives it out when its chip text holds at least one
 * character.
 */
#include "chat/tools/ProposeMemoryOutput.h"

#include "chat/tools/ToolJson.h"

std::optional<ProposeMemoryOutput> ProposeMemoryOutput::fromToolOutput(const JSONValue& output) {
    const auto read = ToolJson::read(output, [](const JsonReader& json) {
        const auto chipText = json.readIfPresent<QString>(QStringLiteral("chipText"));
        ProposeMemoryOutput model;
        model.kind = json.readOr<QString>(QStringLiteral("kind"), {});
        model.value = json.readOr<QString>(QStringLiteral("value"), {});
        model.source = json.readOr<QString>(QStringLiteral("source"), {});
        model.confidence = json.readIfPresent<QString>(QStringLiteral("confidence"));
        model.chipText = chipText.value_or(QString());
        // The flag travels beside the model so that a readable answer without chip text is refused
        // after the read.
        return std::make_pair(chipText.has_value() && !chipText->isEmpty(), model);
    });
    if (!read || !read->first)
        return std::nullopt;
    return read->second;
}
