#pragma once

#include <QColor>
#include <QList>
#include <QWidget>

class QVariantAnimation;

// A short burst of coloured particles over the day-complete card: 26 dots
// fly out from the centre in a fan around straight down, fall and fade over
// 1.2 s. Ignores the mouse, so the buttons below stay usable.
class DayCompleteCelebration : public QWidget {
    Q_OBJECT

public:
    struct Particle {
        qreal angle = 0; // radians
        qreal speed = 0; // points per unit of t
        qreal size = 0;
        QColor color;
    };

    explicit DayCompleteCelebration(QWidget* parent = nullptr);

    // Draws a fresh set of particles from `palette` and starts the burst.
    void start();
    qreal progress() const { return m_t; }
    const QList<Particle>& particles() const { return m_particles; }
    // Where a particle is at progress `t` on a surface of `size`.
    static QPointF position(const Particle& particle, qreal t, const QSizeF& size);
    static QList<Particle> makeParticles(const QList<QColor>& palette);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal m_t = 0;
    QList<Particle> m_particles;
    QVariantAnimation* m_animation;
};
