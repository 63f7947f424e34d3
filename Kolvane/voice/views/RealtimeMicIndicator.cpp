/*
 * Draws the dictation capsule by hand and turns clicks and keys into `tapped()`. Text and ring
 * both come from `derive()`, which `sizeHint()` and `paintEvent()` each call, so the measured and
 * the drawn label agree. An endless animation, started at the first showing, moves `m_ring` from 0
 * to 1, and each step repaints the widget.
 */
#include "voice/views/RealtimeMicIndicator.h"

#include "platform/Haptics.h"
#include "ui/Appearance.h"
#include "ui/PulseFont.h"
#include "ui/PulsePalette.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

namespace {

constexpr int kMargin = 10; // room for the ring and the shadow around the capsule

QFont labelFont() {
    return PulseFont::makeSystem(14, QFont::Black);
}

} // namespace

// Depends on the phase alone. `idle` reads "Listening" too, but without the ring.
RealtimeMicIndicator::Display RealtimeMicIndicator::derive(const Fields& fields) {
    return {fields.phase == Phase::finalizing ? tr("Finishing") : tr("Listening"),
            fields.phase == Phase::listening};
}

QString RealtimeMicIndicator::accessibleLabel() {
    return tr("Voice recording in progress. Click to open the chat.");
}

RealtimeMicIndicator::RealtimeMicIndicator(Fields fields, QWidget* parent)
    : QWidget(parent)
    , m_fields(std::move(fields))
    , m_animation(new QVariantAnimation(this)) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(accessibleLabel());
    // Room for the ring and the shadow around the capsule.
    setContentsMargins(kMargin, kMargin - 3, kMargin, kMargin + 3);
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(1.0);
    m_animation->setDuration(1200);
    m_animation->setEasingCurve(QEasingCurve::OutCubic);
    m_animation->setLoopCount(-1);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_ring = value.toReal();
        update();
    });
}

void RealtimeMicIndicator::setFields(Fields fields) {
    m_fields = std::move(fields);
    // The two labels differ in width, so the layout has to ask for the size again.
    updateGeometry();
    update();
}

QSize RealtimeMicIndicator::sizeHint() const {
    const int text = QFontMetrics(labelFont()).horizontalAdvance(derive(m_fields).text);
    // Left padding 12, microphone 16, gap 8, text, right padding 12. A text 60 wide gives 128 by
    // 56, of which the margins leave a capsule of 108 by 36.
    return {kMargin * 2 + 12 + 16 + 8 + text + 12, kMargin * 2 + 36};
}

void RealtimeMicIndicator::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Done once, so a later showing does not start the pulse again. With reduced motion `m_ring`
    // stays 0 and the ring stands still at its first size and strength.
    if (!m_pulse) {
        m_pulse = true;
        if (!Appearance::current().reduceMotion())
            m_animation->start();
    }
}

void RealtimeMicIndicator::paintEvent(QPaintEvent*) {
    const Display d = derive(m_fields);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF capsule = QRectF(contentsRect());
    const qreal radius = capsule.height() / 2;

    // Shadow: black at 0.2, a few soft layers 3 points down.
    painter.setPen(Qt::NoPen);
    for (int i = 3; i >= 1; --i) {
        // Each layer has an alpha of 17. Where all three overlap they come close to 0.2, and
        // towards the rim fewer overlap, which softens the edge.
        QColor shade(0, 0, 0, int(255 * 0.2 / 3));
        painter.setBrush(shade);
        const QRectF s = capsule.translated(0, 3).adjusted(-i, -i, i, i);
        painter.drawRoundedRect(s, s.height() / 2, s.height() / 2);
    }
    painter.setBrush(PulsePalette::color(PulseColor::PulseBad));
    painter.drawRoundedRect(capsule, radius, radius);

    if (d.ringVisible) {
        // Grows to 1.18 while fading from 0.55 to nothing, then starts again.
        const qreal t = m_pulse ? m_ring : 0;
        // Halfway, at 0.5, the ring is 1.09 times the capsule with an alpha of 0.275.
        const qreal scale = 1.0 + 0.18 * t;
        QColor ring(Qt::white);
        ring.setAlphaF(0.55 * (1 - t));
        painter.setPen(QPen(ring, 2));
        painter.setBrush(Qt::NoBrush);
        const QPointF c = capsule.center();
        // Scaled about the capsule's centre, so the ring grows evenly to all sides.
        const QRectF scaled(c.x() - capsule.width() * scale / 2,
                            c.y() - capsule.height() * scale / 2, capsule.width() * scale,
                            capsule.height() * scale);
        painter.drawRoundedRect(scaled, scaled.height() / 2, scaled.height() / 2);
    }

    // The microphone.
    const QPointF mic(capsule.left() + 12 + 7, capsule.center().y());
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(QRectF(mic.x() - 3.5, mic.y() - 8, 7, 11), 3.5, 3.5);
    painter.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap));
    painter.setBrush(Qt::NoBrush);
    // Angles count in sixteenths of a degree, counterclockwise from three o'clock: 200 to 340
    // degrees is the lower bow that holds the microphone.
    painter.drawArc(QRectF(mic.x() - 6, mic.y() - 4, 12, 10), 200 * 16, 140 * 16);
    painter.drawLine(QPointF(mic.x(), mic.y() + 6), QPointF(mic.x(), mic.y() + 8));

    painter.setPen(Qt::white);
    painter.setFont(labelFont());
    // Starts after the same 12 + 16 + 8 as in `sizeHint()` but keeps only 8 free on the right
    // instead of 12, so the text has 4 to spare.
    painter.drawText(capsule.adjusted(12 + 16 + 8, 0, -8, 0), Qt::AlignVCenter | Qt::AlignLeft,
                     d.text);
}

void RealtimeMicIndicator::press() {
    Haptics::impact(HapticImpactStyle::light);
    emit tapped();
}

void RealtimeMicIndicator::mousePressEvent(QMouseEvent* event) {
    // A plain widget ignores a press and so passes it to its parent; accepting keeps the click
    // here.
    event->accept();
}

void RealtimeMicIndicator::mouseReleaseEvent(QMouseEvent* event) {
    // Acts on release, so dragging off the widget before letting go cancels the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        press();
}

void RealtimeMicIndicator::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return ||
        event->key() == Qt::Key_Enter) {
        press();
        return;
    }
    // Other keys, Tab among them, keep their usual handling.
    QWidget::keyPressEvent(event);
}
