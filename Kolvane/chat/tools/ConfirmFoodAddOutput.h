#pragma once

#include "net/JSONValue.h"

#include <QString>

#include <optional>

// A food the assistant added to the catalogue: its id and name as the backend
// answered, with the values the assistant sent (the call's input).
struct ConfirmFoodAddOutput {
    QString foodId;
    QString name;
    std::optional<QString> brand;
    double proteinG = 0;
    double carbsG = 0;
    double fatG = 0;
    qint64 calories = 0; // rounded, halves away from zero
    std::optional<double> servingSizeG;
    std::optional<QString> servingLabel;
    std::optional<QString> barcode;
    std::optional<bool> isPublic; // the output's, else the input's

    // Nothing when the output does not read, carries "error" (even empty),
    // lacks "id" or "name", or when the input is absent, does not read, lacks
    // one of the four macro figures or has calories beyond 64 bits.
    static std::optional<ConfirmFoodAddOutput> fromTool(const std::optional<JSONValue>& toolInput,
                                                        const JSONValue& output);

    // The line under the macros: "1 cup · 240g", "2 slices (60g)", "30g per
    // serving"; nothing without a label or a size.
    static std::optional<QString> servingLine(const std::optional<double>& servingSizeG,
                                              const std::optional<QString>& servingLabel);

    friend bool operator==(const ConfirmFoodAddOutput&, const ConfirmFoodAddOutput&) = default;
};
