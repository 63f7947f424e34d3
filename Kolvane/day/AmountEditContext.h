#pragma once

#include <QString>

#include <optional>

// The plan entry that the amount editor edits.
struct AmountEditContext {
    QString entryId;
    QString foodName;
    qint64 amountG = 0; // whole grams
    std::optional<QString> mealType;
    bool verified = false;

    friend bool operator==(const AmountEditContext&, const AmountEditContext&) = default;
};
