#pragma once

#include "net/JsonReader.h"

#include <optional>

// One remembered fact about the user's preferences, as the backend stores it.
struct Memory {
    QString id; // what forget-memory takes
    QString kind;
    QString value;
    std::optional<QString> source;
    std::optional<QString> confidence;
    std::optional<QString> createdAt;       // held as text
    std::optional<QString> lastConfirmedAt; // held as text

    static Memory fromJson(const JsonReader& json) {
        return {json.read<QString>(QStringLiteral("id")),
                json.read<QString>(QStringLiteral("kind")),
                json.read<QString>(QStringLiteral("value")),
                json.readIfPresent<QString>(QStringLiteral("source")),
                json.readIfPresent<QString>(QStringLiteral("confidence")),
                json.readIfPresent<QString>(QStringLiteral("createdAt")),
                json.readIfPresent<QString>(QStringLiteral("lastConfirmedAt"))};
    }
    friend bool operator==(const Memory&, const Memory&) = default;
};
