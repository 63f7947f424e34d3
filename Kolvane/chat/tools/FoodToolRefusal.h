#pragma once

#include "net/JSONValue.h"

#include <QString>

#include <optional>

// What "confirmFoodAdd", "proposeFoodAdd" and "updateFood" return instead of
// a result when the backend refused the change, with the user's message.
struct FoodToolRefusal {
    QString error; // the code, exactly as sent
    std::optional<qint64> stated;
    std::optional<qint64> computed;
    bool crossColumnHint = false;

    // Nothing when the output does not read, has no `error`, or holds a
    // kilocalorie figure beyond a 64-bit integer.
    static std::optional<FoodToolRefusal> fromToolOutput(const JSONValue& output);

    QString message() const;

    friend bool operator==(const FoodToolRefusal&, const FoodToolRefusal&) = default;
};
