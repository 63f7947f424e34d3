#pragma once

#include "day/DayMacros.h"
#include "net/JSONValue.h"

#include <QString>

#include <optional>

// The answer of a "setDayType" tool call: the day that was switched and the
// day type now in force on it. The answer's `ok` is read and never looked at,
// so a refused switch with both keys still gives a model.
struct SetDayTypeOutput {
    QString localDate; // as sent, never reformatted
    QString targetTypeId;
    std::optional<QString> source; // kept, never shown
    std::optional<QString> targetTypeName;
    std::optional<DayMacros> macros;

    // From the tool output alone; nothing when it does not read, lacks
    // `localDate` or `targetTypeId`, or holds grams that do not round.
    static std::optional<SetDayTypeOutput> fromToolOutput(const JSONValue& output);

    friend bool operator==(const SetDayTypeOutput&, const SetDayTypeOutput&) = default;
};
