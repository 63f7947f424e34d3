/*
 * Draws a rounded focus outline and remembers, in a dynamic property on the widget itself, whether
 * that widget should show one.
 */
#include "ui/FocusRing.h"

#include "ui/PulsePalette.h"

#include <QPainter>
#include <QString>
#include <QWidget>

namespace {

const char* const shownProperty = "kolvaneFocusRingShown";

} // namespace

void FocusRing::paint(QPainter& painter, const QRectF& rect, qreal radius) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QColor color = PulsePalette::color(PulseColor::PulseBlue);
    painter.setPen(QPen(color, 2));
    painter.setBrush(Qt::NoBrush);
    // The pen is 2 wide and centred on the path, so an inset of 1 keeps the stroke inside rect.
    painter.drawRoundedRect(rect.adjusted(1, 1, -1, -1), radius, radius);
    painter.restore();
}

bool FocusRing::shows(const QWidget* widget) {
    return widget && widget->hasFocus() && widget->property(shownProperty).toBool();
}

void FocusRing::setShown(QWidget* widget, bool shown) {
    // An unset property reads as false, so an unchanged state causes no repaint.
    if (!widget || widget->property(shownProperty).toBool() == shown)
        return;
    widget->setProperty(shownProperty, shown);
    widget->update();
}
