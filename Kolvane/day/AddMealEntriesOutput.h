#pragma once

#include "net/JsonReader.h"

#include <QStringList>

#include <optional>

// The meal entries that were logged, with the totals the backend worked out:
// the answer of the add-meal-entries route and the output of the assistant's
// add-entries tool. Read strictly.
struct AddMealEntriesOutput {
    struct Macros {
        double kcal = 0;
        double proteinG = 0;
        double carbsG = 0;
        double fatG = 0;

        static Macros fromJson(const JsonReader& json) {
            return {json.read<double>(QStringLiteral("kcal")),
                    json.read<double>(QStringLiteral("proteinG")),
                    json.read<double>(QStringLiteral("carbsG")),
                    json.read<double>(QStringLiteral("fatG"))};
        }
        friend bool operator==(const Macros&, const Macros&) = default;
    };

    struct Entry {
        QString id;
        std::optional<QString> foodId;
        QString foodName;
        std::optional<QString> mealType; // taken as sent
        std::optional<double> amountG;
        bool verified = false;
        Macros macros;

        static Entry fromJson(const JsonReader& json) {
            return {json.read<QString>(QStringLiteral("id")),
                    json.readIfPresent<QString>(QStringLiteral("foodId")),
                    json.read<QString>(QStringLiteral("foodName")),
                    json.readIfPresent<QString>(QStringLiteral("mealType")),
                    json.readIfPresent<double>(QStringLiteral("amountG")),
                    json.read<bool>(QStringLiteral("verified")),
                    json.read<Macros>(QStringLiteral("macros"))};
        }
        friend bool operator==(const Entry&, const Entry&) = default;
    };

    std::optional<QStringList> ids;
    qint64 createdCount = 0;
    std::optional<QString> date; // day key
    QList<Entry> entries;
    std::optional<Macros> totalAdded;
    std::optional<Macros> totalsAfter;
    std::optional<Macros> targets;

    static AddMealEntriesOutput fromJson(const JsonReader& json) {
        return {json.readIfPresent<QStringList>(QStringLiteral("ids")),
                json.read<qint64>(QStringLiteral("createdCount")),
                json.readIfPresent<QString>(QStringLiteral("date")),
                json.read<QList<Entry>>(QStringLiteral("entries")),
                json.readIfPresent<Macros>(QStringLiteral("totalAdded")),
                json.readIfPresent<Macros>(QStringLiteral("totalsAfter")),
                json.readIfPresent<Macros>(QStringLiteral("targets"))};
    }
    friend bool operator==(const AddMealEntriesOutput&, const AddMealEntriesOutput&) = default;
};
