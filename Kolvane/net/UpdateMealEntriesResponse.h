/*
 * Decodes the reply to a meal-entry update with each member optional, so a reply that leaves some
 * out still decodes and callers must check before use.
 */
#pragma once

#include "net/JsonReader.h"

#include <optional>

// The answer of every form of the meal-entry update route.
struct UpdateMealEntriesResponse {
    struct Updated {
        std::optional<QString> id;
        std::optional<QString> foodName;

        static Updated fromJson(const JsonReader& json) {
            // The braces fill the members in declaration order; both are text, so swapping them
            // would still compile.
            return {json.readIfPresent<QString>(QStringLiteral("id")),
                    json.readIfPresent<QString>(QStringLiteral("foodName"))};
        }
        friend bool operator==(const Updated&, const Updated&) = default;
    };

    std::optional<bool> ok;
    std::optional<qint64> updatedCount;
    // nullopt means the list was absent or null, which differs from a list sent empty.
    std::optional<QList<Updated>> updatedEntries;

    static UpdateMealEntriesResponse fromJson(const JsonReader& json) {
        return {json.readIfPresent<bool>(QStringLiteral("ok")),
                json.readIfPresent<qint64>(QStringLiteral("updatedCount")),
                json.readIfPresent<QList<Updated>>(QStringLiteral("updatedEntries"))};
    }
    friend bool operator==(const UpdateMealEntriesResponse&,
                           const UpdateMealEntriesResponse&) = default;
};
