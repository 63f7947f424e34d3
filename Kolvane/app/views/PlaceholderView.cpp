#include "app/views/PlaceholderView.h"

#include "ui/Appearance.h"
#include "ui/PulseFont.h"
#include "ui/PulsePalette.h"

#include <QPainter>

PlaceholderView::PlaceholderView(const QString& viewName, QWidget* parent)
    : QWidget(parent) {
    setObjectName(viewName);
    setAccessibleName(viewName);
    Appearance::current().followColorScheme(this);
}

void PlaceholderView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), PulsePalette::color(PulseColor::PulseBg));
    painter.setRenderHint(QPainter::Antialiasing);
    // The inset takes 24 pixels off each dimension: a 100 by 40 widget gets a 76 by 16 frame,
    // while one 24 pixels high gets none and still shows its name.
    const QRectF box = QRectF(rect()).adjusted(12, 12, -12, -12);
    if (box.width() > 0 && box.height() > 0) {
        QPen pen(PulsePalette::color(PulseColor::PulseLine));
        pen.setStyle(Qt::DashLine);
        painter.setPen(pen);
        painter.drawRoundedRect(box, 14, 14);
    }
    painter.setPen(PulsePalette::color(PulseColor::PulseInkSoft));
    painter.setFont(PulseFont::heavy15());
    painter.drawText(rect(), Qt::AlignCenter | Qt::TextWordWrap, objectName());
}

QWidget* screenOrPlaceholder(QWidget* made, const QString& screenName, QWidget* parent) {
    QWidget* widget = made ? made : new PlaceholderView(screenName, parent);
    // Applies only to a supplied widget, as the placeholder was named when constructed.
    if (widget->objectName().isEmpty())
        widget->setObjectName(screenName);
    return widget;
}
