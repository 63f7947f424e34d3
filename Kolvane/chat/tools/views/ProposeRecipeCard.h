#pragma once

#include "chat/tools/ProposeRecipeOutput.h"
#include "chat/tools/views/PayloadToolCard.h"
#include "ui/MacroFigures.h"
#include "ui/PulsePalette.h"

#include <QList>

#include <optional>

class CardSymbol;
class MacroPills;
class MealMacroTotals;
class OutlinedBadge;
class PulseLabel;
class QVBoxLayout;
class ToolCardText;

// A "proposeRecipe" call: the dish before it is saved, its ingredients, its
// totals and values per 100 g, how sure the estimate is and, when the
// numbers are incomplete, a warning. Read-only.
class ProposeRecipeCard : public PayloadToolCard<ProposeRecipeOutput> {
    Q_OBJECT

public:
    struct Row {
        QString key; // the ingredient's id and position: ids can repeat
        QString amount;
        QString name;
        QString kcal;
        friend bool operator==(const Row&, const Row&) = default;
    };

    struct Display {
        QString eyebrow;
        QString badge;
        PulseColor badgeColor = PulseColor::PulseBlue;
        QString title;
        QString cookedLine;
        QList<Row> rows;
        QString totalLabel;
        MacroFigures total;
        QString per100gLabel;
        MacroFigures per100g;
        std::optional<QString> warning;
        QString accessibleLabel;
    };

    static Display derive(const Fields& fields);

    explicit ProposeRecipeCard(Fields fields, QWidget* parent = nullptr);

    Display display() const { return derive(fields()); }

private:
    void apply() override;

    PulseLabel* m_eyebrow;
    OutlinedBadge* m_badge;
    ToolCardText* m_title;
    PulseLabel* m_cooked;
    QWidget* m_rowsHost;
    QVBoxLayout* m_rows;
    PulseLabel* m_totalLabel;
    MealMacroTotals* m_total;
    PulseLabel* m_per100gLabel;
    MacroPills* m_per100g;
    QWidget* m_warningRow;
    PulseLabel* m_warning;
};
