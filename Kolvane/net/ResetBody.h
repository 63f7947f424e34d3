#pragma once

#include "net/JsonReader.h"

#include <optional>

// The reset time that a 429 answer to the voice upload may carry. It is
// passed on as the backend sent it and never interpreted.
struct ResetBody {
    std::optional<qint64> reset;

    static ResetBody fromJson(const JsonReader& json) {
        return {json.readIfPresent<qint64>(QStringLiteral("reset"))};
    }

    // The reset time in a 429 body; nothing when the body does not read.
    static std::optional<qint64> resetIn(const QByteArray& body) {
        try {
            return JsonReader::parse(body).read<ResetBody>().reset;
        } catch (const DecodingError&) {
            return std::nullopt;
        }
    }
};
