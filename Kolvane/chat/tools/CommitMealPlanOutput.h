#pragma once

#include "net/JSONValue.h"

#include <QString>
#include <QStringList>

#include <optional>

// A "commitMealPlan" call: the plan saved as a day's planned entries.
struct CommitMealPlanOutput {
    QString planId;
    std::optional<QString> planDate; // from the input, shown as received
    qint64 entryCount = 0;
    // The entries the commit saved, when the output lists them: marking the
    // plan eaten marks exactly these.
    std::optional<QStringList> entryIds;

    // Nothing when the output does not read or lacks `planId` or
    // `entryCount`; an input that is absent or does not read only leaves
    // `planDate` out, and entry ids that do not read only leave `entryIds`
    // out.
    static std::optional<CommitMealPlanOutput> fromTool(const std::optional<JSONValue>& toolInput,
                                                        const JSONValue& output);

    friend bool operator==(const CommitMealPlanOutput&, const CommitMealPlanOutput&) = default;
};
