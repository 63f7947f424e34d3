/*
 * Draws a ring of fading spokes whose bright one moves on with the timer. The timer runs between
 * the show and hide events, so a hidden spinner gets no ticks and later resumes at the phase it
 * had. A tick only moves the phase and asks for a repaint; painting derives the opacities from
 * that phase.
 */
#include "ui/ActivitySpinner.h"

#include <QPainter>

#include <cmath>

ActivitySpinner::ActivitySpinner(ThemedColor tint, qreal scale, QWidget* parent)
    : QWidget(parent)
    , m_tint(tint)
    , m_scale(scale) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_timer.setInterval(1000 / spokes);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        m_phase = (m_phase + 1) % spokes;
        update();
    });
    Appearance::current().followColorScheme(this);
}

QSize ActivitySpinner::sizeHint() const {
    const int side = int(std::ceil(baseSide * m_scale));
    return {side, side};
}

void ActivitySpinner::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    m_timer.start();
}

void ActivitySpinner::hideEvent(QHideEvent* event) {
    m_timer.stop();
    QWidget::hideEvent(event);
}

void ActivitySpinner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal side = std::min(width(), height());
    const qreal outer = side / 2;
    const qreal inner = outer * 0.45;
    const qreal thickness = std::max<qreal>(1.5, side * 0.09);
    painter.translate(QRectF(rect()).center());
    QColor color = m_tint.resolve();
    const qreal alpha = color.alphaF();
    for (int spoke = 0; spoke < spokes; ++spoke) {
        // The current spoke is the brightest; the ones behind it fade out.
        const int age = (m_phase - spoke + spokes) % spokes;
        // Age 0 keeps the tint's own alpha and age 7 a quarter of it. At phase 0, spoke 7 has age
        // (0 - 7 + 8) % 8 = 1 and keeps about 0.89.
        color.setAlphaF(alpha * (1.0 - 0.75 * age / (spokes - 1)));
        QPen pen(color, thickness, Qt::SolidLine, Qt::RoundCap);
        painter.setPen(pen);
        const qreal angle = 2 * M_PI * spoke / spokes - M_PI / 2;
        const QPointF direction(std::cos(angle), std::sin(angle));
        // The round cap adds half a thickness beyond the end point, so the line stops that much
        // short of the edge: at side 20, 10 - 0.9 = 9.1.
        painter.drawLine(direction * inner, direction * (outer - thickness / 2));
    }
}
