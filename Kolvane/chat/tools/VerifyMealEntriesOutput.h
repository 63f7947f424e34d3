#pragma once

#include "net/JSONValue.h"

#include <optional>

// A "verifyMealEntries" tool call, read from its output alone: how many
// entries were marked eaten, the day's totals after that and, when sent, the
// day's targets.
struct VerifyMealEntriesOutput {
    struct Macros {
        qint64 kcal = 0; // rounded to a whole number
        double proteinG = 0;
        double carbsG = 0;
        double fatG = 0;
        friend bool operator==(const Macros&, const Macros&) = default;
    };

    qint64 verifiedCount = 0;
    Macros totalsAfter;
    std::optional<Macros> targets;

    // Nothing when the output does not read (a totals or targets object
    // missing one of its four numbers included), lacks `verifiedCount` or
    // `totalsAfter`, or holds a figure the card cannot show as a whole number.
    static std::optional<VerifyMealEntriesOutput> fromToolOutput(const JSONValue& output);

    friend bool operator==(const VerifyMealEntriesOutput&,
                           const VerifyMealEntriesOutput&) = default;
};
