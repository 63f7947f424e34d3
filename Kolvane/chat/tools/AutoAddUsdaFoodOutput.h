#pragma once

#include "net/JSONValue.h"

#include <QString>

#include <optional>

// An "autoAddUsdaFood" call: a USDA food added to the catalogue, or a match
// that needs the user's word first.
struct AutoAddUsdaFoodOutput {
    enum class Status {
        added,
        confirmRequired
    };

    Status status = Status::added;
    QString name; // the added food's name, or the match's description
    std::optional<QString> userTerm;

    // Nothing when the output does not read, or its status is not "added"
    // with a `name` or "confirm_required" with a `description`. The input
    // only brings the user's term.
    static std::optional<AutoAddUsdaFoodOutput> fromTool(const std::optional<JSONValue>& toolInput,
                                                         const JSONValue& output);

    friend bool operator==(const AutoAddUsdaFoodOutput&, const AutoAddUsdaFoodOutput&) = default;
};
