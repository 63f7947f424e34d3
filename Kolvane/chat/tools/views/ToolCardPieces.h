#pragma once

#include "ui/PulsePalette.h"
#include "ui/ToolCardSymbol.h"

#include <QAbstractButton>
#include <QFont>
#include <QWidget>

class MacroRemainingLine;
class MealMacroTotals;
class PulseLabel;
class QVBoxLayout;

// Small pieces the tool cards share.
namespace ToolCardPieces {

// A card header in the eyebrow style, in `color`.
PulseLabel* eyebrow(const QString& text, const ThemedColor& color, QWidget* parent = nullptr);
// A fixed empty gap of `height` points.
QWidget* gap(int height, QWidget* parent = nullptr);

// The body of a card of grouped rows over a totals footer, added to
// `content`: the rows' box, a separator, the `totalLabel` eyebrow with the
// totals beside it (`totalRowSpacing` between them; the layout's own when
// negative), then the left-or-over line.
struct GroupedRowsWithTotals {
    QWidget* rowsBox;
    QVBoxLayout* rows;
    MealMacroTotals* totals;
    QWidget* remainingGap;
    MacroRemainingLine* remaining;
};
GroupedRowsWithTotals groupedRowsWithTotals(QVBoxLayout* content, const QString& totalLabel,
                                            int totalRowSpacing, QWidget* card);

} // namespace ToolCardPieces

// A full-width hairline filled with a shared colour.
class ToolCardSeparator : public QWidget {
    Q_OBJECT

public:
    explicit ToolCardSeparator(const ThemedColor& color, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ThemedColor m_color;
};
