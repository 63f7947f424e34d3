/*
 * Paints a typing sign of a circle and a capsule with three dots that brighten in turn. A looping
 * animation moves m_phase from 0 to 1 and asks for a repaint at each step; it runs only between
 * show and hide.
 */
#include "chat/views/TypingBubble.h"

#include "ui/Appearance.h"
#include "ui/CapsulePath.h"
#include "ui/PulsePalette.h"

#include <QPainter>
#include <QVariantAnimation>

#include <cmath>

TypingBubble::TypingBubble(QWidget* parent)
    : QWidget(parent)
    , m_pulse(new QVariantAnimation(this)) {
    setAccessibleName(tr("Assistant is typing"));
    m_pulse->setStartValue(0.0);
    m_pulse->setEndValue(1.0);
    m_pulse->setDuration(1200);
    m_pulse->setLoopCount(-1);
    connect(m_pulse, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_phase = value.toReal();
        update();
    });
    Appearance::current().followColorScheme(this);
}

void TypingBubble::showEvent(QShowEvent*) {
    // With reduced motion the phase stands still and the dots are painted unmoving.
    if (!Appearance::current().reduceMotion())
        m_pulse->start();
}

void TypingBubble::hideEvent(QHideEvent*) {
    m_pulse->stop();
}

void TypingBubble::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(PulsePalette::color(PulseColor::PulseBlue));
    painter.drawEllipse(QRectF(14, 4, 32, 32));
    const QRectF bubble(54, 6, 58, 28);
    painter.fillPath(capsule(bubble), PulsePalette::color(PulseColor::PulseSurface2));
    for (int i = 0; i < 3; ++i) {
        // Maps the sine to 0..1, with each dot 0.18 of a cycle behind the one before. At phase
        // 0.25 the first dot has alpha 1 and the second about 0.81.
        const qreal wave = 0.5 + 0.5 * std::sin((m_phase - i * 0.18) * 2 * M_PI);
        QColor dot = PulsePalette::color(PulseColor::PulseInkSoft);
        dot.setAlphaF(0.35 + 0.65 * wave);
        painter.setBrush(dot);
        painter.drawEllipse(QPointF(bubble.left() + 17 + i * 12, bubble.center().y()), 3.5, 3.5);
    }
}
