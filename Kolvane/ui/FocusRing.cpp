#include "ui/FocusRing.h"

#include "ui/PulsePalette.h"

#include <QPainter>
#include <QString>

void FocusRing::paint(QPainter& painter, const QRectF& rect, qreal radius) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QColor color = PulsePalette::color(PulseColor::PulseBlue);
    painter.setPen(QPen(color, 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(rect.adjusted(1, 1, -1, -1), radius, radius);
    painter.restore();
}
