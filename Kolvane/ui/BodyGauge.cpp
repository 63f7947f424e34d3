/*
 * Turns eaten and target values into a ring, a figure and a spoken label, and animates the ring
 * when the values change. What is shown is derived afresh from the fields each time, while the
 * drawn progress is kept apart because it lags behind during a sweep. The animation writes that
 * drawn progress and requests a repaint, and painting reads it for the coloured arc.
 */
#include "ui/BodyGauge.h"

#include "ui/BodyGaugeArc.h"
#include "ui/MotionEnd.h"
#include "ui/TemplateImage.h"

#include <QCoreApplication>
#include <QPainter>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>
#include <numbers>

BodyGauge::Display BodyGauge::derive(const Fields& fields) {
    Display display;
    // A target below 1 gives 0 and avoids dividing by zero. 1500 of 2000 gives 0.75; 2500 of 2000
    // is held at 1, though the label still says 2500.
    display.progress =
        fields.target < 1 ? 0.0 : std::clamp(double(fields.value) / fields.target, 0.0, 1.0);
    // The stroke scales with the gauge: size 128 gives 128 * 68 / 1024 = 8.5.
    display.lineWidth = fields.size * 68.0 / 1024.0;
    display.torsoImage = fields.femaleFigure ? QStringLiteral("BodyGaugeTorsoFemale")
                                             : QStringLiteral("BodyGaugeTorso");
    display.groovesImage = fields.femaleFigure ? QStringLiteral("BodyGaugeGroovesFemale")
                                               : QStringLiteral("BodyGaugeGrooves");
    display.accessibleLabel = QCoreApplication::translate("BodyGauge", "%1 of %2 kcal")
                                  .arg(fields.value)
                                  .arg(fields.target);
    return display;
}

BodyGauge::BodyGauge(Fields fields, QWidget* parent)
    : QWidget(parent)
    , m_fields(std::move(fields))
    , m_sweep(new QVariantAnimation(this)) {
    AccessibleElement::installFactory();
    m_sweep->setDuration(600);
    m_sweep->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_sweep, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_drawnProgress = v.toDouble();
        update();
    });
    // A fraction of the ring, at most its circumference.
    MotionEnd::endWhenFinal(m_sweep, [this] { return std::numbers::pi * m_fields.size; });
    const Display shown = display();
    // Set directly, so a new gauge appears at its value without a sweep.
    m_drawnProgress = shown.progress;
    setAccessibleName(shown.accessibleLabel);
    setFixedSize(sizeHint());
    Appearance::current().followColorScheme(this);
}

void BodyGauge::setFields(const Fields& fields) {
    m_fields = fields;
    const Display shown = display();
    setAccessibleName(shown.accessibleLabel);
    setFixedSize(sizeHint());
    // Stopping leaves the drawn progress where the sweep had brought it, and a new sweep starts
    // from there. If a sweep from 0.2 to 0.8 is interrupted at 0.5, the ring moves on from 0.5
    // without a jump. A hidden gauge, or one whose progress is unchanged, takes the final value at
    // once.
    m_sweep->stop();
    if (isVisible() && std::abs(shown.progress - m_drawnProgress) > 1e-9) {
        m_sweep->setStartValue(m_drawnProgress);
        m_sweep->setEndValue(shown.progress);
        m_sweep->start();
    } else {
        m_drawnProgress = shown.progress;
    }
    update();
}

QSize BodyGauge::sizeHint() const {
    const int side = qRound(m_fields.size);
    return {side, side};
}

void BodyGauge::paintEvent(QPaintEvent*) {
    const Display shown = display();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF frame(0, 0, m_fields.size, m_fields.size);

    QPen pen(Qt::black, shown.lineWidth, Qt::SolidLine, Qt::RoundCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    painter.setBrush(Qt::NoBrush);
    pen.setColor(m_fields.trackColor.resolve());
    painter.setPen(pen);
    // The full track goes down first and the coloured arc over it, with the same pen width, so the
    // arc covers the track exactly.
    painter.drawPath(BodyGaugeArc{1}.path(frame));
    pen.setColor(m_fields.color.resolve());
    painter.setPen(pen);
    painter.drawPath(BodyGaugeArc{m_drawnProgress}.path(frame));

    TemplateImage::paint(painter, TemplateImage::artworkPath(shown.torsoImage), frame,
                         m_fields.torsoColor.resolve());
    // Painted after the torso, since the grooves lie on top of it.
    TemplateImage::paint(painter, TemplateImage::artworkPath(shown.groovesImage), frame,
                         m_fields.grooveColor.resolve());
}
