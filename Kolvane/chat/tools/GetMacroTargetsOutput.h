#pragma once

#include "net/JSONValue.h"

#include <QList>
#include <QString>

#include <optional>

// The macro targets the assistant read: the targets in force and the earlier
// target records, as the "getMacroTargets" tool listed them.
struct GetMacroTargetsOutput {
    struct Target {
        QString id;
        QString effectiveDate; // as sent, never parsed
        qint64 kcal = 0;       // rounded from the wire, halves away from zero
        double proteinG = 0;
        double carbsG = 0;
        double fatG = 0;
        friend bool operator==(const Target&, const Target&) = default;
    };

    std::optional<Target> current;
    QList<Target> history; // in the order sent; absent or null reads as empty

    // Nothing when the output is not an object, a target lacks a field or has
    // one of the wrong type, or a kcal figure does not round to 64 bits.
    static std::optional<GetMacroTargetsOutput> fromToolOutput(const JSONValue& output);

    friend bool operator==(const GetMacroTargetsOutput&, const GetMacroTargetsOutput&) = default;
};
