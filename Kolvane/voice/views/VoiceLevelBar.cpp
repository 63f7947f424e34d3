/*
 * Draws a level as a rounded fill over a neutral track and eases the fill from one level to the
 * next. setLevel() gives its clamped target to a single animation, whose ticks write m_shown and
 * request a repaint. Painting and drawnFill() read m_shown rather than m_level, so m_level may
 * already hold the new value while the bar is still moving.
 */
#include "voice/views/VoiceLevelBar.h"

#include "ui/Appearance.h"
#include "ui/PulsePalette.h"

#include <QEasingCurve>
#include <QPainter>
#include <QVariantAnimation>

#include <algorithm>

VoiceLevelBar::VoiceLevelBar(QColor tint, int barHeight, QWidget* parent)
    : QWidget(parent)
    , m_tint(std::move(tint))
    , m_barHeight(barHeight)
    , m_animation(new QVariantAnimation(this)) {
    setFixedHeight(barHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Decoration only: nothing for a screen reader to say.
    setAccessibleName(QString());
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    m_animation->setDuration(80);
    m_animation->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_shown = value.toReal();
        update();
    });
}

qreal VoiceLevelBar::fillWidth(float level, qreal width) {
    return width * std::clamp<qreal>(level, 0.0, 1.0);
}

void VoiceLevelBar::setLevel(float level) {
    // Compares the raw level, so a repeated value lets a running animation finish instead of
    // restarting its 80 ms.
    if (m_level == level)
        return;
    m_level = level;
    const qreal target = std::clamp<qreal>(level, 0.0, 1.0);
    // Must stop before the direct write below, or the next tick would overwrite m_shown.
    m_animation->stop();
    if (Appearance::current().reduceMotion() || !isVisible()) {
        m_shown = target;
        update();
        return;
    }
    // Starts from what is drawn: interrupted at 0.4 on the way to 0.9, the fill moves on from 0.4
    // without a jump.
    m_animation->setStartValue(m_shown);
    m_animation->setEndValue(target);
    m_animation->start();
}

void VoiceLevelBar::setTint(const QColor& tint) {
    m_tint = tint;
    update();
}

qreal VoiceLevelBar::drawnFill() const {
    return width() * m_shown;
}

void VoiceLevelBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QRectF track(0, (height() - m_barHeight) / 2.0, width(), m_barHeight);
    const qreal radius = track.height() / 2;
    painter.setBrush(PulsePalette::color(PulseColor::PulseSurface2));
    painter.drawRoundedRect(track, radius, radius);
    const qreal fill = track.width() * m_shown;
    if (fill <= 0)
        return;
    painter.setBrush(m_tint);
    // A capsule at any width: the ends never round more than the fill allows.
    const qreal r = std::min(radius, fill / 2);
    // With a bar 8 high and a fill 2 wide, radius is 4 and r is min(4, 1) = 1.
    painter.drawRoundedRect(QRectF(track.left(), track.top(), fill, track.height()), r, radius);
}
