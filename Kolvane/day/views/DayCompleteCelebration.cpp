/*
 * Animates a burst of coloured dots. start() makes the dots and runs the animation, which writes
 * its eased progress into m_t and asks for a repaint; paintEvent then works out each dot's place
 * and the shared fade from m_t, so the dots themselves stay unchanged in flight.
 */
#include "day/views/DayCompleteCelebration.h"

#include "ui/PulsePalette.h"

#include <QPainter>
#include <QRandomGenerator>
#include <QVariantAnimation>

#include <cmath>
#include <numbers>

DayCompleteCelebration::DayCompleteCelebration(QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("DayCompleteCelebration"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    m_animation = new QVariantAnimation(this);
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(1.0);
    m_animation->setDuration(1200);
    // Eased out, so most of the flight comes early: at 600 ms m_t is already 0.875 and the opacity
    // down to 0.125.
    m_animation->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_t = value.toDouble();
        update();
    });
}

QList<DayCompleteCelebration::Particle>
DayCompleteCelebration::makeParticles(const QList<QColor>& palette) {
    QRandomGenerator* random = QRandomGenerator::global();
    const auto uniform = [random](qreal low, qreal high) {
        return low + (high - low) * random->generateDouble();
    };
    QList<Particle> particles;
    for (int i = 0; i < 26; ++i) {
        Particle particle;
        // y grows downwards, so the fan runs from -0.9 pi, left and slightly up, through -1.5 pi,
        // straight down, to -2.1 pi, right and slightly up.
        particle.angle = -uniform(0.9 * std::numbers::pi, 2.1 * std::numbers::pi);
        particle.speed = uniform(60, 180);
        particle.size = uniform(4, 8);
        particle.color = palette.isEmpty() ? PulsePalette::color(PulseColor::PulseGood)
                                           : palette[random->bounded(int(palette.size()))];
        particles.append(particle);
    }
    return particles;
}

QPointF DayCompleteCelebration::position(const Particle& particle, qreal t, const QSizeF& size) {
    const qreal distance = particle.speed * t;
    // The fall grows with t squared. On 300 by 200 with speed 100, angle -1.5 pi and t 0.5, the
    // point is (150, 70 + 50 + 65), that is (150, 185).
    return {0.5 * size.width() + std::cos(particle.angle) * distance,
            0.35 * size.height() + std::sin(particle.angle) * distance + 260 * t * t};
}

void DayCompleteCelebration::start() {
    m_particles = makeParticles(
        {PulsePalette::color(PulseColor::PulseGood), PulsePalette::color(PulseColor::PulseBlue),
         PulsePalette::color(PulseColor::PulseCarb), PulsePalette::color(PulseColor::PulseFat)});
    m_t = 0;
    // start() does nothing on a running animation, so stop() is needed to begin again while a
    // burst is still in flight.
    m_animation->stop();
    m_animation->start();
}

void DayCompleteCelebration::paintEvent(QPaintEvent*) {
    if (m_t <= 0)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(qMax<qreal>(0, 1 - m_t));
    painter.setPen(Qt::NoPen);
    for (const Particle& particle : m_particles) {
        const QPointF at = position(particle, m_t, size());
        painter.setBrush(particle.color);
        painter.drawEllipse(QRectF(at.x(), at.y(), particle.size, particle.size));
    }
}
