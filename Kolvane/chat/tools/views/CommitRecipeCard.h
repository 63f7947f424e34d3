#pragma once

#include "chat/tools/CommitRecipeOutput.h"
#include "chat/tools/views/ToolCardFrame.h"
#include "ui/MacroFigures.h"

class MealMacroTotals;
class PulseLabel;
class ToolCardText;

// A "commitRecipe" call: the recipe now in the catalogue, its details and
// its figures per 100 g. Read-only.
class CommitRecipeCard : public CombinedToolCard {
    Q_OBJECT

public:
    struct Fields {
        CommitRecipeOutput payload;
    };

    struct Display {
        QString eyebrow;
        QString title;
        QString details;
        QString macrosLabel;
        MacroFigures macros;
        QString accessibleLabel;
    };

    static Display derive(const Fields& fields);

    explicit CommitRecipeCard(Fields fields, QWidget* parent = nullptr);

    const Fields& fields() const { return m_fields; }
    void setFields(const Fields& fields);
    Display display() const { return derive(m_fields); }

private:
    void apply();

    Fields m_fields;
    PulseLabel* m_eyebrow;
    ToolCardText* m_title;
    PulseLabel* m_details;
    PulseLabel* m_macrosLabel;
    MealMacroTotals* m_macros;
};
