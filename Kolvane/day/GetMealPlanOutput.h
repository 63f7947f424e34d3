#pragma once

#include "day/DayPlan.h"
#include "net/JSONValue.h"
#include "net/JsonReader.h"

#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>

// The result of the assistant's getMealPlan tool, read from the tool part's
// output. Every key is the field's name; JSON null reads as absent, and a
// missing required key or a wrong type anywhere gives no model at all.
// The day summary card shows it, in the chat and on the day screen.
struct GetMealPlanOutput {
    struct Macros {
        double kcal = 0;
        double proteinG = 0;
        double carbsG = 0;
        double fatG = 0;
        static Macros fromJson(const JsonReader& json);
        friend bool operator==(const Macros&, const Macros&) = default;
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
        friend bool operator==(const Entry&, const Entry&) = default;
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
    // The same for a tool part's output; a number JSON cannot carry gives none.
    static std::optional<GetMealPlanOutput> fromToolOutput(const JSONValue& output);

    friend bool operator==(const GetMealPlanOutput&, const GetMealPlanOutput&) = default;
};
