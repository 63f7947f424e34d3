/*
 * Decodes the transcription reply from a JSON object, insisting on the text and treating the
 * duration and the language as optional.
 */
#pragma once

#include "net/JsonReader.h"

#include <optional>

// The answer of the transcription upload.
struct TranscriptionResponse {
    QString text;
    std::optional<double> durationSeconds;
    std::optional<QString> language;

    static TranscriptionResponse fromJson(const JsonReader& json) {
        // An absent or null duration or language gives nullopt, while a missing text fails the
        // decoding.
        return {json.read<QString>(QStringLiteral("text")),
                json.readIfPresent<double>(QStringLiteral("durationSeconds")),
                json.readIfPresent<QString>(QStringLiteral("language"))};
    }
    friend bool operator==(const TranscriptionResponse&, const TranscriptionResponse&) = default;
};
