#pragma once

#include "net/JSONValue.h"

#include <QList>
#include <QString>

#include <optional>

// A "deleteMealEntries" call: how many entries the backend deleted, and the
// ones it describes fully.
struct DeleteMealEntriesOutput {
    struct Entry {
        QString id;
        QString foodName;
        double quantityG = 0;
        QString mealType;
        QString entryDate;
        friend bool operator==(const Entry&, const Entry&) = default;
    };

    qint64 deletedCount = 0; // as reported, never recounted
    QList<Entry> entries;

    // Nothing when the output does not read, carries `error` or lacks
    // `deletedCount`. Items without an id, quantity, meal type or date are
    // left out.
    static std::optional<DeleteMealEntriesOutput> fromToolOutput(const JSONValue& output);

    friend bool operator==(const DeleteMealEntriesOutput&,
                           const DeleteMealEntriesOutput&) = default;
};

// A "deactivateFood" call: the food taken out of the user's library.
struct DeactivateFoodOutput {
    QString foodId;

    // Nothing when the output does not read, carries `error` or lacks `id`.
    static std::optional<DeactivateFoodOutput> fromToolOutput(const JSONValue& output);

    friend bool operator==(const DeactivateFoodOutput&, const DeactivateFoodOutput&) = default;
};
