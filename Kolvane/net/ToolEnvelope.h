#pragma once

#include "net/JsonReader.h"

#include <optional>

// The answer of most tool routes: either a non-empty "error" text, or the
// tool's output record with its members at the top level of the same object.
// An "error" that is neither text nor null fails the decoding: a refusal in
// another shape must never pass as the tool's success.
template <class T>
struct ToolEnvelope {
    std::optional<QString> error;
    std::optional<T> value;

    static ToolEnvelope fromJson(const JsonReader& json) {
        const auto error = json.readIfPresent<QString>(QStringLiteral("error"));
        if (error && !error->isEmpty())
            return {error, std::nullopt};
        return {std::nullopt, json.read<T>()};
    }
};
