/*
 * Paints the palette's background colour over the widget as a vertical gradient, from 85% opaque
 * at the top to clear at the bottom.
 */
#include "ui/TopFade.h"

#include "ui/PulsePalette.h"

#include <QLinearGradient>
#include <QPainter>

TopFade::TopFade(QWidget* parent)
    : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void TopFade::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QLinearGradient gradient(0, 0, 0, height());
    const QColor bg = PulsePalette::color(PulseColor::PulseBg);
    // The clear stop keeps the background's own red, green and blue, so only the opacity fades.
    const auto at = [&](qreal opacity) {
        QColor c = bg;
        c.setAlphaF(opacity);
        return c;
    };
    gradient.setColorAt(0, at(0.85));
    gradient.setColorAt(0.45, at(0.7));
    gradient.setColorAt(1, at(0));
    painter.fillRect(rect(), gradient);
}
