#pragma once

#include "net/JSONValue.h"

#include <QString>

#include <optional>

// A memory the assistant proposes to keep: the text its card shows, and what
// the chat sends to the backend when the user keeps it.
struct ProposeMemoryOutput {
    QString chipText;
    QString kind;
    QString value;
    QString source;
    std::optional<QString> confidence;
    friend bool operator==(const ProposeMemoryOutput&, const ProposeMemoryOutput&) = default;

    // The tool's output read strictly: every key text or absent (null counts
    // as absent), anything else gives nothing, and so does a missing or empty
    // chip text. A lone blank is text.
    static std::optional<ProposeMemoryOutput> fromToolOutput(const JSONValue& output);
};
