/*
 * Builds the shared widgets of the tool cards: an eyebrow label, a fixed gap, the body of grouped
 * rows over totals, and a hairline that paints itself. The body builder stacks these pieces into
 * the caller's layout and hands back plain pointers to the parts a card fills in later. The
 * widgets of the body are children of the card, so Qt deletes them with it.
 */
#include "chat/tools/views/ToolCardPieces.h"

#include "ui/Appearance.h"
#include "ui/MacroRemainingLine.h"
#include "ui/MealMacroTotals.h"
#include "ui/PulseEyebrow.h"
#include "ui/PulseLabel.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

PulseLabel* ToolCardPieces::eyebrow(const QString& text, const ThemedColor& color,
                                    QWidget* parent) {
    auto* label = new PulseLabel(text, parent);
    PulseEyebrow{color}.apply(label);
    // Text that looks like markup is then shown literally instead of being parsed as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true); // a long query or date wraps rather than widening the card
    return label;
}

QWidget* ToolCardPieces::gap(int height, QWidget* parent) {
    auto* widget = new QWidget(parent);
    widget->setFixedHeight(height);
    widget->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return widget;
}

ToolCardPieces::GroupedRowsWithTotals
ToolCardPieces::groupedRowsWithTotals(QVBoxLayout* content, const QString& totalLabel,
                                      int totalRowSpacing, QWidget* card) {
    GroupedRowsWithTotals body;
    body.rowsBox = new QWidget(card);
    body.rows = new QVBoxLayout(body.rowsBox);
    body.rows->setContentsMargins(0, 0, 0, 0);
    body.rows->setSpacing(0);
    content->addWidget(body.rowsBox);
    content->addWidget(gap(8, card));
    content->addWidget(new ToolCardSeparator(PulseColor::PulseLine, card));
    content->addWidget(gap(12, card));
    auto* totalRow = new QHBoxLayout;
    // Zero is a real spacing and is set; -1, say, leaves the layout's default in place.
    if (totalRowSpacing >= 0)
        totalRow->setSpacing(totalRowSpacing);
    totalRow->addWidget(eyebrow(totalLabel, PulseColor::PulseInkMute, card), 0, Qt::AlignBottom);
    totalRow->addStretch(1);
    body.totals = new MealMacroTotals({}, card);
    totalRow->addWidget(body.totals, 0, Qt::AlignBottom);
    content->addLayout(totalRow);
    body.remainingGap = gap(4, card);
    content->addWidget(body.remainingGap);
    body.remaining = new MacroRemainingLine({}, card);
    content->addWidget(body.remaining);
    return body;
}

ToolCardSeparator::ToolCardSeparator(const ThemedColor& color, QWidget* parent)
    : QWidget(parent)
    , m_color(color) {
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // paintEvent resolves the colour each time, so a repaint is enough after a scheme change.
    Appearance::current().followColorScheme(this);
}

void ToolCardSeparator::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), m_color.resolve());
}
