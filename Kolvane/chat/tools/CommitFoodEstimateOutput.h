#pragma once

#include "net/EstimateItem.h"
#include "net/JSONValue.h"

#include <QList>
#include <QString>

#include <optional>

// A "commitFoodEstimate" or "confirmFoodEstimate" call: the estimated food
// as logged, with the user's overrides taking the place of the estimate.
struct CommitFoodEstimateOutput {
    QString foodName;
    std::optional<QString> mealType;
    std::optional<QString> date;
    double fullQuantityG = 0;
    double proteinPer100g = 0;
    double carbsPer100g = 0;
    double fatPer100g = 0;
    double kcalPer100g = 0;
    // Each read gives its items fresh ids: two reads never compare equal.
    QList<EstimateItem> items;

    // Nothing when the output does not read, carries `error` or lacks
    // `foodId`, or the input is absent, does not read, or lacks one of the
    // five amounts both as override and as base value.
    static std::optional<CommitFoodEstimateOutput>
    fromTool(const std::optional<JSONValue>& toolInput, const JSONValue& output);

    friend bool operator==(const CommitFoodEstimateOutput&,
                           const CommitFoodEstimateOutput&) = default;
};
