/*
 * Fills a rounded background while a button is held down and paints nothing otherwise.
 */
#include "day/views/SlotRowButtonStyle.h"

#include "ui/PulsePalette.h"

#include <QAbstractButton>
#include <QPainter>

void SlotRowButtonStyle::paintBackground(QPainter& painter, const QAbstractButton& button) {
    if (!button.isDown())
        return;
    // Lets the caller go on with its own pen, brush and render hints.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(PulsePalette::color(PulseColor::PulseSurface2));
    painter.drawRoundedRect(QRectF(button.rect()), radius, radius);
    painter.restore();
}
