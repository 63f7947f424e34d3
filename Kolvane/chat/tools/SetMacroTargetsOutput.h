#pragma once

#include "net/JSONValue.h"

#include <QString>

#include <optional>

// A "setMacroTargets" tool call: the grams the assistant asked for (from the
// input) and the server's kilocalories and effective date (from the output).
// The output's `ok` is never looked at.
struct SetMacroTargetsOutput {
    double proteinG = 0;
    double carbsG = 0;
    double fatG = 0;
    qint64 kcal = 0;
    QString effectiveDate;                 // as sent, never reformatted
    std::optional<QString> targetTypeName; // the output's, else the input's
    std::optional<QString> targetTypeId;   // the input's

    // Nothing when the output does not read or lacks `kcal` or
    // `effectiveDate`, or when the input is absent, does not read, lacks one
    // of the three grams or holds grams that do not round.
    static std::optional<SetMacroTargetsOutput> fromTool(const std::optional<JSONValue>& toolInput,
                                                         const JSONValue& output);

    friend bool operator==(const SetMacroTargetsOutput&, const SetMacroTargetsOutput&) = default;
};
