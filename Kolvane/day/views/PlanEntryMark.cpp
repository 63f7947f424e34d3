/*
 * Paints an 18 by 18 mark in one of two looks, chosen by a flag set at construction, and looks its
 * colours up again at every paint.
 */
#include "day/views/PlanEntryMark.h"

#include "day/views/DayPainting.h"
#include "ui/Appearance.h"

#include <QPainter>

PlanEntryMark::PlanEntryMark(bool verified, QWidget* parent)
    : QWidget(parent)
    , m_verified(verified) {
    setFixedSize(18, 18);
    Appearance::current().followColorScheme(this);
}

void PlanEntryMark::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF center = QRectF(rect()).center();
    if (m_verified) {
        const qreal radius = 7.5;
        painter.setPen(Qt::NoPen);
        painter.setBrush(PulsePalette::color(PulseColor::PulseGood));
        painter.drawEllipse(center, radius, radius);
        // The 8 by 8 box is centred on 9, so it spans 5 to 13, well inside the disc's 1.5 to 16.5.
        DayPainting::checkmark(painter, QRectF(center.x() - 4, center.y() - 4, 8, 8),
                               PulsePalette::color(PulseColor::PulseBg), 1.6);
    } else {
        painter.setPen(QPen(PulsePalette::color(PulseColor::PulseInkQuiet), 1.4));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(center, 6, 6);
    }
}
