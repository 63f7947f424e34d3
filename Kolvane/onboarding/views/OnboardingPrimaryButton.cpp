/*
 * Draws the button itself and animates it through two properties, pulseScale and
 * pulseShadowOpacity. Showing the button starts the pulse and hiding it stops the pulse and
 * restores the rest values. The scale is applied in paintEvent(), while the glow belongs to a
 * shadow set on the widget, so each opacity step has to apply that shadow again.
 */
#include "onboarding/views/OnboardingPrimaryButton.h"

#include "platform/Haptics.h"
#include "ui/Appearance.h"
#include "ui/PulseFont.h"
#include "ui/PulsePalette.h"
#include "ui/ShadowStyle.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>
#include <QSequentialAnimationGroup>

OnboardingPrimaryButton::OnboardingPrimaryButton(const QString& title, bool preHighlight,
                                                 QWidget* parent)
    : QAbstractButton(parent)
    , m_preHighlight(preHighlight) {
    setText(title);
    setAccessibleName(title);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(barHeight);
    applyGlow();
    Appearance::current().followColorScheme(this, [this] { applyGlow(); });
}

// The group deletes itself after stopping, which clears the QPointer. Between the stop and the
// deletion the pointer is still set, so the state has to be checked too.
bool OnboardingPrimaryButton::isPulsing() const {
    return m_pulse && m_pulse->state() == QAbstractAnimation::Running;
}

QSize OnboardingPrimaryButton::sizeHint() const {
    return {fontMetrics().horizontalAdvance(text()) + 48, barHeight};
}

QSize OnboardingPrimaryButton::minimumSizeHint() const {
    return {96, barHeight};
}

void OnboardingPrimaryButton::setPulseScale(qreal scale) {
    m_pulseScale = scale;
    update();
}

void OnboardingPrimaryButton::setPulseShadowOpacity(qreal opacity) {
    m_pulseShadowOpacity = opacity;
    applyGlow();
}

// The opacity is part of the shadow's colour, so this runs for each animation step as well as for
// a change of colour scheme.
void OnboardingPrimaryButton::applyGlow() {
    ShadowStyle{ThemedColor(PulseColor::PulseBlue, m_pulseShadowOpacity), 12, QPointF(0, 0)}.apply(
        this);
}

void OnboardingPrimaryButton::showEvent(QShowEvent* event) {
    QAbstractButton::showEvent(event);
    startPulse();
}

void OnboardingPrimaryButton::hideEvent(QHideEvent* event) {
    QAbstractButton::hideEvent(event);
    stopPulse();
}

void OnboardingPrimaryButton::startPulse() {
    // A second show while the pulse runs must not start another group, since both would write the
    // same two properties.
    if (!m_preHighlight || isPulsing() || Appearance::current().reduceMotion())
        return;
    auto* group = new QSequentialAnimationGroup(this);
    for (int cycle = 0; cycle < cycles; ++cycle) {
        // Each cycle is a rise and a fall, played one after the other; within a half, scale and
        // glow run together. Three cycles of two 450 ms halves last 2700 ms. Each half starts at
        // the value where the one before it ended, so there is no jump, and the last one ends at
        // rest.
        for (bool up : {true, false}) {
            auto* half = new QParallelAnimationGroup(group);
            auto* scale = new QPropertyAnimation(this, "pulseScale", half);
            scale->setDuration(halfCycleMs);
            scale->setEasingCurve(QEasingCurve::InOutQuad);
            scale->setStartValue(up ? restScale : pulseScaleTo);
            scale->setEndValue(up ? pulseScaleTo : restScale);
            auto* glow = new QPropertyAnimation(this, "pulseShadowOpacity", half);
            glow->setDuration(halfCycleMs);
            glow->setEasingCurve(QEasingCurve::InOutQuad);
            glow->setStartValue(up ? restGlow : pulseGlowTo);
            glow->setEndValue(up ? pulseGlowTo : restGlow);
            group->addAnimation(half);
        }
    }
    m_pulse = group;
    group->start(QAbstractAnimation::DeleteWhenStopped);
}

// Stopping an animation leaves its properties at the last value reached, so a button hidden
// halfway through would come back enlarged unless both were reset.
void OnboardingPrimaryButton::stopPulse() {
    // Leaving the screen skips the rest: the button settles at rest.
    if (m_pulse)
        m_pulse->stop();
    setPulseScale(restScale);
    setPulseShadowOpacity(restGlow);
}

void OnboardingPrimaryButton::mouseReleaseEvent(QMouseEvent* event) {
    // Checked before the base class handles the release, because that clears the down state. These
    // are the conditions for a click, so a press dragged off the button and released there gives
    // no haptic.
    if (event->button() == Qt::LeftButton && isDown() && hitButton(event->position().toPoint()))
        Haptics::impact(HapticImpactStyle::medium);
    QAbstractButton::mouseReleaseEvent(event);
}

void OnboardingPrimaryButton::keyPressEvent(QKeyEvent* event) {
    // Return and Enter click at once and go no further; other keys, Space among them, keep the
    // base class's handling.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        Haptics::impact(HapticImpactStyle::medium);
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void OnboardingPrimaryButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF center = QRectF(rect()).center();
    // Moving the origin to the centre and back makes the bar grow evenly on all sides; scaling
    // alone would push it away from the top left corner.
    painter.translate(center);
    painter.scale(m_pulseScale, m_pulseScale);
    painter.translate(-center);
    QColor fill = PulsePalette::color(PulseColor::PulseBlue);
    // Only the fill fades when disabled; the title stays solid white.
    if (!isEnabled())
        fill.setAlphaF(0.7);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
    painter.setFont(PulseFont::heavy17());
    painter.setPen(Qt::white);
    painter.drawText(rect().adjusted(12, 0, -12, 0), Qt::AlignCenter | Qt::TextWordWrap, text());
}
