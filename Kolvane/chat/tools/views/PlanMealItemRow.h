#pragma once

#include "chat/tools/ProposeMealPlanOutput.h"
#include "ui/MacroPills.h"
#include "ui/PulsePalette.h"

#include <QWidget>

#include <optional>

class PulseLabel;
class ToolCardText;
class QVariantAnimation;

// One food of a proposed plan: its grams (blue when pinned), its name with
// the household quantity, and its macro pills. A tap on the name shows a long
// name whole; the row keeps that choice while the card keeps the row.
class PlanMealItemRow : public QWidget {
    Q_OBJECT

public:
    struct Fields {
        ProposeMealPlanOutput::Meal meal;
        bool struck = false;
    };
    struct Display {
        QString gramsText; // "150g"
        ThemedColor gramsColor;
        QString name;
        std::optional<QString> quantityText; // "(2 slices)"
        std::optional<MacroPillsFields> pills;
        bool struck = false;
    };

    static Display derive(const Fields& fields);
    // "(2 slices)", "(0.5 cup)"; nothing for an empty unit or exactly "g".
    static std::optional<QString> quantityText(double quantity, const QString& unit);

    explicit PlanMealItemRow(Fields fields, QWidget* parent = nullptr);
    void setFields(const Fields& fields);
    Display display() const { return derive(m_fields); }

    bool expanded() const { return m_expanded; }
    void toggleExpanded();
    // The name area: the part of the row a tap expands.
    QWidget* nameArea() const { return m_nameArea; }

private:
    void apply();

    Fields m_fields;
    bool m_expanded = false;
    PulseLabel* m_grams;
    QWidget* m_nameArea;
    ToolCardText* m_nameOneLine;
    ToolCardText* m_nameWhole;
    ToolCardText* m_quantity;
    MacroPills* m_pills;
};
