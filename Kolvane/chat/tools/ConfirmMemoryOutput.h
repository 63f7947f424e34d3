#pragma once

#include "net/JSONValue.h"

#include <QString>

#include <optional>

// A memory the assistant saved, which the user may take back: its id for the
// forget request and the text its card shows.
struct ConfirmMemoryOutput {
    QString memoryId;
    QString value;
    bool persisted = true; // carried, not shown

    // The tool's output read strictly ("memoryId" and "value" text,
    // "persisted" a Boolean, null counting as absent); a missing or empty
    // memory id gives nothing.
    static std::optional<ConfirmMemoryOutput> fromToolOutput(const JSONValue& output);
};
