#pragma once

#include "chat/tools/ProposeMealPlanOutput.h"
#include "ui/MacroFigures.h"

#include <QWidget>

#include <optional>

class MealMacroTotals;
class PulseLabel;

// The title row of one meal of a proposed plan: a hairline, the meal's title
// and, when the plan gives them, the meal's totals at the trailing edge.
class PlanMealHeader : public QWidget {
    Q_OBJECT

public:
    struct Fields {
        QString title; // shown as given
        std::optional<ProposeMealPlanOutput::Macros> totals;
    };
    struct Display {
        QString title;
        std::optional<MacroFigures> totals;
    };

    static Display derive(const Fields& fields);

    explicit PlanMealHeader(Fields fields, QWidget* parent = nullptr);
    void setFields(const Fields& fields);
    Display display() const { return derive(m_fields); }

private:
    void apply();

    Fields m_fields;
    PulseLabel* m_title;
    MealMacroTotals* m_totals;
};

// Rounded figures of a plan's macros for the shared totals views.
MacroFigures planMacroFigures(const ProposeMealPlanOutput::Macros& macros);
