/*
 * Reads the prompt's three strings in one step, filling the struct by position, so the caller gets
 * a complete prompt or nothing.
 */
#include "chat/tools/LanguagePromptOutput.h"

#include "chat/tools/ToolJson.h"

std::optional<LanguagePromptOutput> LanguagePromptOutput::fromToolOutput(const JSONValue& output) {
    return ToolJson::read(output, [](const JsonReader& json) {
        return LanguagePromptOutput{json.read<QString>(QStringLiteral("detectedCode")),
                                    json.read<QString>(QStringLiteral("detectedName")),
                                    json.read<QString>(QStringLiteral("userMessage"))};
    });
}
