#pragma once

#include "net/JSONValue.h"

#include <QList>
#include <QString>

#include <optional>

// An "updateMealEntries" tool call: how many entries the server updated, and
// what changed, from the server's before-and-after snapshots, or, only when
// no entry came with complete snapshots, from the edits the assistant asked
// for. The output's `ok` is never looked at.
struct UpdateMealEntriesOutput {
    struct Snapshot {
        QString foodName;
        double amountG = 0;
        QString mealType;
        QString entryDate; // as sent, normally a day key
        bool verified = false;
        friend bool operator==(const Snapshot&, const Snapshot&) = default;
    };

    struct Diff {
        QString id;
        QString foodName; // the entry-level name; empty when absent; not shown
        Snapshot before;
        Snapshot after;
        friend bool operator==(const Diff&, const Diff&) = default;
    };

    struct Edit {
        QString id;
        std::optional<QString> foodId;
        std::optional<QString> mealType;
        std::optional<double> amountG;
        std::optional<bool> verified;
        std::optional<QString> entryDate;
        friend bool operator==(const Edit&, const Edit&) = default;
    };

    qint64 updatedCount = 0; // as the server reports it
    QList<Diff> diffs;       // entries with complete snapshots, in the server's order
    QList<Edit> edits;       // the requested edits; only when `diffs` is empty

    // Nothing when the output does not read (a wrong type anywhere inside),
    // lacks `updatedCount`, or holds an amount that does not round. An entry
    // with incomplete snapshots is dropped; an input that does not read only
    // leaves `edits` empty.
    static std::optional<UpdateMealEntriesOutput>
    fromTool(const std::optional<JSONValue>& toolInput, const JSONValue& output);

    friend bool operator==(const UpdateMealEntriesOutput&,
                           const UpdateMealEntriesOutput&) = default;
};
