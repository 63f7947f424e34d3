/*
 * Reads a saved memory in a single strict pass and then refuses it when it has no id, which the
 * forget request needs.
 */
#include "chat/tools/ConfirmMemoryOutput.h"

#include "chat/tools/ToolJson.h"

std::optional<ConfirmMemoryOutput> ConfirmMemoryOutput::fromToolOutput(const JSONValue& output) {
    const auto read = ToolJson::read(output, [](const JsonReader& json) {
        ConfirmMemoryOutput model;
        const auto memoryId = json.readIfPresent<QString>(QStringLiteral("memoryId"));
        model.value = json.readOr<QString>(QStringLiteral("value"), {});
        // Silence counts as persisted; only an explicit false clears the flag.
        model.persisted = json.readOr<bool>(QStringLiteral("persisted"), true);
        // A missing id becomes empty text, so the one `isEmpty` test below covers both cases.
        model.memoryId = memoryId.value_or(QString());
        return model;
    });
    if (!read || read->memoryId.isEmpty())
        return std::nullopt;
    return read;
}
