#include "day/views/SlotRowButtonStyle.h"

#include "ui/PulsePalette.h"

#include <QAbstractButton>
#include <QPainter>

void SlotRowButtonStyle::paintBackground(QPainter& painter, const QAbstractButton& button) {
    if (!button.isDown() && !button.underMouse())
        return;
    painter.save();
    painter.setPen(Qt::NoPen);
    QColor wash = PulsePalette::color(PulseColor::PulseInk);
    wash.setAlphaF(button.isDown() ? 0.08 : 0.04);
    painter.setBrush(wash);
    painter.drawRect(button.rect());
    painter.restore();
}
