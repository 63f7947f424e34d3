#pragma once

#include "chat/tools/CommitRecipeOutput.h"
#include "chat/tools/views/PayloadToolCard.h"
#include "ui/MacroFigures.h"

class MealMacroTotals;
class PulseLabel;
class ToolCardText;

// A "commitRecipe" call: the recipe now in the catalogue, its details and
// its figures per 100 g. Read-only.
class CommitRecipeCard : public PayloadToolCard<CommitRecipeOutput> {
    Q_OBJECT

public:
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

    Display display() const { return derive(fields()); }

private:
    void apply() override;

    PulseLabel* m_eyebrow;
    ToolCardText* m_title;
    PulseLabel* m_details;
    PulseLabel* m_macrosLabel;
    MealMacroTotals* m_macros;
};
