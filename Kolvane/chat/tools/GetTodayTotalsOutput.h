#pragma once

#include "net/JSONValue.h"
#include "net/JsonReader.h"

#include <QString>

#include <optional>

// What the "getTodayTotals" tool answers: today's totals and, when the user
// has them, today's targets. Read from the tool's output alone.
struct GetTodayTotalsOutput {
    struct Macros {
        double kcal = 0;
        double proteinG = 0;
        double carbsG = 0;
        double fatG = 0;

        static Macros fromJson(const JsonReader& json);
        friend bool operator==(const Macros&, const Macros&) = default;
    };

    std::optional<QString> date;
    Macros totals;
    std::optional<Macros> targets;
    std::optional<double> remainingKcal;

    static GetTodayTotalsOutput fromJson(const JsonReader& json);
    // The model of a tool output; nothing when it does not read, or when a
    // figure the card shows does not round to a 64-bit whole number.
    static std::optional<GetTodayTotalsOutput> fromToolOutput(const JSONValue& output);

    friend bool operator==(const GetTodayTotalsOutput&, const GetTodayTotalsOutput&) = default;
};
