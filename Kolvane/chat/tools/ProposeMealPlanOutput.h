#pragma once

#include "net/JSONValue.h"

#include <QList>
#include <QMap>
#include <QString>

#include <optional>

// A day's meal plan the assistant proposes: the planned items, the plan's
// totals, the user's targets, the deltas to them and each meal's totals. The
// plan card hands the very same value back to the save actions.
struct ProposeMealPlanOutput {
    struct Macros {
        double kcal = 0;
        double proteinG = 0;
        double carbsG = 0;
        double fatG = 0;
        friend bool operator==(const Macros&, const Macros&) = default;
    };

    // Percent deltas to the targets, read leniently: a bad member only loses
    // that member.
    struct DeltaPct {
        std::optional<double> kcal;
        std::optional<double> protein;
        std::optional<double> carbs;
        std::optional<double> fat;
        friend bool operator==(const DeltaPct&, const DeltaPct&) = default;
    };

    struct Meal {
        std::optional<QString> mealType;
        std::optional<QString> foodId;
        double amountG = 0;
        QString foodName;
        double quantity = 0;
        QString unit;
        std::optional<bool> pinned;
        std::optional<Macros> macros;
        std::optional<QMap<QString, double>> micros;

        // "mealType-(foodId or foodName)-amountG", the grams as their
        // shortest text with ".0" when whole: "breakfast-abc-120.0". Two
        // items alike in all three share an id; list keys add the position.
        QString id() const;

        friend bool operator==(const Meal&, const Meal&) = default;
    };

    Macros totals;
    std::optional<Macros> targets;
    std::optional<DeltaPct> deltaPct;
    std::optional<QMap<QString, Macros>> mealTotals;
    QList<Meal> meals;

    // Nothing when the output does not read; a read that fails is logged
    // (where and why, never the values), once per `callId` when one is given.
    static std::optional<ProposeMealPlanOutput> fromToolOutput(const JSONValue& output,
                                                               const QString& callId = {});

    friend bool operator==(const ProposeMealPlanOutput&, const ProposeMealPlanOutput&) = default;
};

// The shortest text that reads back as `value`, with ".0" added to a whole
// number: 150.0, 87.5, 1e+21.
QString shortestDoubleText(double value);
