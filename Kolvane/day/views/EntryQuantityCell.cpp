/*
 * Draws a plan entry's amount as one short text. Text, colour and spoken name are all worked out
 * by derive from the fields, again on each use, so size, painting and accessibility cannot
 * disagree.
 */
#include "day/views/EntryQuantityCell.h"

#include "day/SlotCardChrome.h"
#include "ui/Appearance.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

// The first match wins: a saved 250 hides a proposal of 180 and shows "250g", while the proposal
// alone shows "180g" in the quiet colour.
EntryQuantityCell::Display EntryQuantityCell::derive(const Fields& fields) {
    if (fields.amountG) {
        return {QString::number(SlotCardChrome::roundedWhole(*fields.amountG)) + u'g',
                fields.verified ? PulseColor::PulseBlue : PulseColor::PulseInkMute, QString()};
    }
    if (fields.proposedG) {
        return {QString::number(*fields.proposedG) + u'g', PulseColor::PulseInkQuiet,
                tr("proposed %1 grams, not saved yet").arg(*fields.proposedG)};
    }
    return {QStringLiteral("\u2014"), PulseColor::PulseInkQuiet,
            tr("no amount yet, to be planned")};
}

EntryQuantityCell::EntryQuantityCell(Fields fields, QWidget* parent)
    : QWidget(parent)
    , m_fields(std::move(fields)) {
    Appearance::current().followColorScheme(this);
    // Goes through the setter so that the accessible name is there from the start.
    setFields(m_fields);
}

void EntryQuantityCell::setFields(const Fields& fields) {
    m_fields = fields;
    setAccessibleName(display().accessibleName);
    updateGeometry();
    update();
}

QSize EntryQuantityCell::sizeHint() const {
    const QFontMetricsF metrics(m_fields.font);
    // Rounding up keeps the last letter whole: with a minimum of 38, a text 31.2 wide gives 38 and
    // one of 41.3 gives 42.
    const qreal width = qMax(m_fields.minWidth, metrics.horizontalAdvance(display().text));
    return {int(std::ceil(width)), int(std::ceil(metrics.height()))};
}

void EntryQuantityCell::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const Display shown = display();
    painter.setFont(m_fields.font);
    painter.setPen(shown.color.resolve());
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, shown.text);
}
