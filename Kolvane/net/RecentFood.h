/*
 * Holds one recently used food and reads it from a JSON object, with every key but the aliases
 * required.
 */
#pragma once

#include "net/JsonReader.h"

#include <QStringList>

#include <optional>

// A food the user used recently; values per 100 g.
struct RecentFood {
    QString foodId;
    QString name;
    double kcalPer100g = 0;
    double proteinG = 0;
    double carbsG = 0;
    double fatG = 0;
    QString lastUsedAt; // as the backend writes it
    // Empty optional when the key is missing, which compares unequal to a list with no entries.
    std::optional<QStringList> aliases;

    static RecentFood fromJson(const JsonReader& json) {
        // Aggregate initialisation goes by position: this order must follow the member
        // declarations above, or adjacent fields of the same type swap unnoticed.
        return {json.read<QString>(QStringLiteral("foodId")),
                json.read<QString>(QStringLiteral("name")),
                json.read<double>(QStringLiteral("kcalPer100g")),
                json.read<double>(QStringLiteral("proteinG")),
                json.read<double>(QStringLiteral("carbsG")),
                json.read<double>(QStringLiteral("fatG")),
                json.read<QString>(QStringLiteral("lastUsedAt")),
                json.readIfPresent<QStringList>(QStringLiteral("aliases"))};
    }
    friend bool operator==(const RecentFood&, const RecentFood&) = default;
};
