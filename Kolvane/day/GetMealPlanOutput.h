#pragma once

#include "day/DayPlan.h"
#include "net/JsonReader.h"

#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>

// The result of the assistant's getMealPlan tool, read from the tool part's
// output. Every key is the field's name; JSON null reads as absent, and a
// missing required key or a wrong type anywhere gives no model at all.
// (The tool-card models own this record; this is the part the day summary
// card reads, until theirs lands.)
struct GetMealPlanOutput {
    struct Macros {
        double kcal = 0;
        double proteinG = 0;
        double carbsG = 0;
        double fatG = 0;
        static Macros fromJson(const JsonReader& json);
    };
    // The food and meal rows read as the day's own; only the entry and the
    // totals are the tool's.
    using Food = DayPlanFood;
    struct Entry {
        QString id;
        std::optional<QString> mealType;
        std::optional<double> amountG;
        bool verified = false;
        Food food;
        static Entry fromJson(const JsonReader& json);
    };
    using MealRow = DayPlanMealRow;

    std::optional<QString> date;
    QList<Entry> entries;
    Macros totals;
    std::optional<Macros> unverifiedTotals;
    QList<MealRow> mealBreakdown;
    std::optional<QString> displayMealFilter;
    std::optional<Macros> targets;

    static GetMealPlanOutput fromJson(const JsonReader& json);
    // None when the output does not decode.
    static std::optional<GetMealPlanOutput> fromOutput(const QJsonValue& output);
};
