/*
 * Holds one day's plan as plain value types: the plan owns its entries and meal rows, and an entry
 * owns its food. Comparing two plans compares the whole tree, because the tuple from members()
 * leads sameValue from record to record. A new member has to go into members(), fromJson and
 * toJson as well; left out of members(), a difference in it goes unnoticed by ==.
 */
#pragma once

#include "day/DayMacros.h"
#include "day/DayRecordHelpers.h"
#include "net/JsonReader.h"

#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>

#include <optional>

// A food as a plan entry carries it; the four nutrition values are per 100 g.
struct DayPlanFood {
    std::optional<QString> id;
    QString name;
    std::optional<QString> brand;
    // For scale: 150 g of a food with 200 here comes to 300 kcal.
    double kcalPer100g = 0;
    double proteinG = 0;
    double carbsG = 0;
    double fatG = 0;
    // Absent and empty are different values: == tells them apart, and only the empty map is
    // written, as an empty object.
    std::optional<QMap<QString, double>> micros;

    static DayPlanFood fromJson(const JsonReader& json);
    QJsonObject toJson() const;

    // The tuple holds references into this object, so it must not outlive it.
    auto members() const {
        return std::tie(id, name, brand, kcalPer100g, proteinG, carbsG, fatG, micros);
    }
    friend bool operator==(const DayPlanFood& lhs, const DayPlanFood& rhs) {
        // Picks the sameValue overload for types with members(), which compares the fields and
        // does not come back to this operator.
        return DayRecordHelpers::sameValue(lhs, rhs);
    }
};

// One meal entry of the day, planned or eaten.
struct DayPlanEntry {
    using Food = DayPlanFood;

    QString id;
    std::optional<QString> mealType;
    std::optional<double> amountG; // absent while the amount is still to be planned
    bool verified = false;
    DayPlanFood food;
    std::optional<QString> source;

    static DayPlanEntry fromJson(const JsonReader& json);
    QJsonObject toJson() const;

    auto members() const { return std::tie(id, mealType, amountG, verified, food, source); }
    friend bool operator==(const DayPlanEntry& lhs, const DayPlanEntry& rhs) {
        return DayRecordHelpers::sameValue(lhs, rhs);
    }
};

// The verified and the planned amounts of one meal type.
struct DayPlanMealRow {
    QString mealType;
    double verifiedKcal = 0;
    double plannedKcal = 0;
    double verifiedP = 0;
    double plannedP = 0;
    double verifiedC = 0;
    double plannedC = 0;
    double verifiedF = 0;
    double plannedF = 0;

    static DayPlanMealRow fromJson(const JsonReader& json);
    QJsonObject toJson() const;

    auto members() const {
        return std::tie(mealType, verifiedKcal, plannedKcal, verifiedP, plannedP, verifiedC,
                        plannedC, verifiedF, plannedF);
    }
    friend bool operator==(const DayPlanMealRow& lhs, const DayPlanMealRow& rhs) {
        return DayRecordHelpers::sameValue(lhs, rhs);
    }
};

// The day's meal entries with their totals.
struct DayPlan {
    using Entry = DayPlanEntry;
    using Food = DayPlanFood;
    using MealRow = DayPlanMealRow;

    std::optional<QString> date;
    QList<DayPlanEntry> entries;
    // The rows and totals are kept as they were read. Nothing here derives them from the entries,
    // so code that changes an entry leaves them as they were.
    QList<DayPlanMealRow> mealBreakdown;
    DayMacros totals;
    std::optional<DayMacros> unverifiedTotals;

    static DayPlan fromJson(const JsonReader& json);
    QJsonObject toJson() const;

    auto members() const {
        return std::tie(date, entries, mealBreakdown, totals, unverifiedTotals);
    }
    friend bool operator==(const DayPlan& lhs, const DayPlan& rhs) {
        return DayRecordHelpers::sameValue(lhs, rhs);
    }
};
