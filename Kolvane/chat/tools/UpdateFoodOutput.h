#pragma once

#include "net/JSONValue.h"

#include <QList>
#include <QString>

#include <optional>

// An "updateFood" tool call: the food's name as the server now has it,
// whether the call renamed it, and the other fields it changed, always in the
// order brand, protein, carbs, fat, calories, serving size, serving label,
// barcode, then micronutrients in catalogue order. The output's `ok` is never
// looked at.
struct UpdateFoodOutput {
    struct Change {
        enum class Kind {
            brand,
            proteinG,
            carbsG,
            fatG,
            calories,
            servingSizeG,
            servingLabel,
            barcode,
            micro
        };

        Kind kind = Kind::brand;
        // brand, servingLabel, barcode: the new text; absent means cleared.
        std::optional<QString> text;
        // proteinG, carbsG, fatG, micro: the amount; servingSizeG: the new
        // size, absent when cleared.
        std::optional<double> amount;
        qint64 calories = 0;
        QString microKey; // a key of MicroCatalog
        QString unit;     // "mcg", "mg" or "g", for a micronutrient

        static Change textChange(Kind kind, std::optional<QString> text) {
            return {kind, std::move(text), std::nullopt, 0, {}, {}};
        }
        static Change amountChange(Kind kind, std::optional<double> amount) {
            return {kind, std::nullopt, amount, 0, {}, {}};
        }
        static Change caloriesChange(qint64 calories) {
            return {Kind::calories, std::nullopt, std::nullopt, calories, {}, {}};
        }
        static Change microChange(QString key, double amount, QString unit) {
            return {Kind::micro, std::nullopt, amount, 0, std::move(key), std::move(unit)};
        }

        friend bool operator==(const Change&, const Change&) = default;
    };

    QString foodName;
    bool renamed = false;
    QList<Change> changes;

    // Nothing when the output does not read, carries an `error` (even an
    // empty one) or no updated food name, or when the input is absent, does
    // not read (one bad micronutrient fails it all), has no changes, or
    // neither renames nor changes anything.
    static std::optional<UpdateFoodOutput> fromTool(const std::optional<JSONValue>& toolInput,
                                                    const JSONValue& output);

    friend bool operator==(const UpdateFoodOutput&, const UpdateFoodOutput&) = default;
};
