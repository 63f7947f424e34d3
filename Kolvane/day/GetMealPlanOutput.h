#pragma once

#include "net/JsonReader.h"

#include <QJsonValue>
#include <QList>
#include <QMap>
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
    struct Food {
        std::optional<QString> id;
        QString name;
        std::optional<QString> brand;
        double kcalPer100g = 0;
        double proteinG = 0;
        double carbsG = 0;
        double fatG = 0;
        std::optional<QMap<QString, double>> micros;
        static Food fromJson(const JsonReader& json);
    };
    struct Entry {
        QString id;
        std::optional<QString> mealType;
        std::optional<double> amountG;
        bool verified = false;
        Food food;
        static Entry fromJson(const JsonReader& json);
    };
    struct MealRow {
        QString mealType;
        double verifiedKcal = 0;
        double plannedKcal = 0;
        double verifiedP = 0;
        double plannedP = 0;
        double verifiedC = 0;
        double plannedC = 0;
        double verifiedF = 0;
        double plannedF = 0;
        static MealRow fromJson(const JsonReader& json);
    };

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
