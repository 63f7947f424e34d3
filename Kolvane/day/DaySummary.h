#pragma once

#include "day/AmountEditContext.h"
#include "day/GetMealPlanOutput.h"

#include <QCoreApplication>
#include <QList>
#include <QString>

#include <optional>

// What the getMealPlan card shows: the entries grouped by meal (each with its
// eaten subtotal), the day's eaten and planned totals, whether the day is
// done and the spoken summary. A pure function of the tool's output.
//
// Meals are keyed lower-cased but not trimmed, an entry without a meal type
// is "other", and breakfast, lunch, dinner and snack come first in that order;
// other meals follow in the order they first appear. Subtotals and totals sum
// exact values and round once at the end.
struct DaySummary {
    Q_DECLARE_TR_FUNCTIONS(DaySummary)

public:
    struct Figures {
        qint64 p = 0;
        qint64 f = 0;
        qint64 c = 0;
        qint64 kcal = 0;
        friend bool operator==(const Figures&, const Figures&) = default;
    };
    struct Section {
        QString key;
        QList<GetMealPlanOutput::Entry> items;
        Figures subtotal;
    };
    struct Line {
        std::optional<Figures> pills; // only with an amount; rounded per entry
        QString accessibleLabel;      // "Edit Oatmeal, 80 grams"
        AmountEditContext context;
    };

    QList<Section> sections;
    std::optional<Figures> eaten;
    std::optional<Figures> planned;
    bool dayDone = false;
    QString spokenSummary;

    static DaySummary derive(const GetMealPlanOutput& payload);
    static Line line(const GetMealPlanOutput::Entry& entry);
};
