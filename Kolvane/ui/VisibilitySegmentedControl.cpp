/*
 * Draws two segments and turns mouse, arrow-key and assistive input into a requested isPublic
 * value. Input passes through tapResult or adjustResult, which drop requests that should do
 * nothing, and onChange carries the rest to the owner. The drawn state moves when setFields is
 * called, which eases or sets m_publicWeight to 1 or 0 for paintEvent. Index 0 is Public and 1 is
 * Private in derive, the geometry and the painting, so that order must stay the same throughout.
 */
#include "ui/VisibilitySegmentedControl.h"

#include "platform/Haptics.h"
#include "ui/CapsulePath.h"
#include "ui/FocusRing.h"
#include "ui/PulseFont.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include <cmath>

namespace {

QColor mix(const QColor& a, const QColor& b, double t) {
    return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * t),
                            float(a.greenF() + (b.greenF() - a.greenF()) * t),
                            float(a.blueF() + (b.blueF() - a.blueF()) * t),
                            float(a.alphaF() + (b.alphaF() - a.alphaF()) * t));
}

} // namespace

VisibilitySegmentedControl::Display VisibilitySegmentedControl::derive(const Fields& fields) {
    auto segment = [&](const char* key, bool target) {
        const bool selected = fields.isPublic == target;
        return Segment{
            QCoreApplication::translate("VisibilitySegmentedControl", key),
            target,
            selected,
            selected ? ThemedColor(PulseColor::PulseBlue) : ThemedColor(PulseColor::PulseInkMute),
            selected ? ThemedColor(PulseColor::PulseBlue, 0.15) : ThemedColor::clear(),
        };
    };
    Display display;
    // The lambda hands translate a variable key, so these macros mark the literals for the string
    // extraction tool.
    display.segments = {segment(QT_TRANSLATE_NOOP("VisibilitySegmentedControl", "Public"), true),
                        segment(QT_TRANSLATE_NOOP("VisibilitySegmentedControl", "Private"), false)};
    display.font = PulseFont::makeSystem(fields.compact ? 12 : 13, PulseFont::semibold);
    display.horizontalInset = fields.compact ? 12 : 8;
    display.verticalInset = fields.compact ? 5 : 7;
    display.segmentsFillWidth = !fields.compact;
    display.opacity = fields.isEnabled ? 1.0 : 0.5;
    display.accessibleLabel =
        QCoreApplication::translate("VisibilitySegmentedControl", "Visibility");
    display.accessibleValue =
        fields.isPublic ? display.segments[0].title : display.segments[1].title;
    return display;
}

std::optional<bool> VisibilitySegmentedControl::tapResult(const Fields& fields, bool target) {
    if (!fields.isEnabled || target == fields.isPublic)
        return std::nullopt;
    return target;
}

std::optional<bool> VisibilitySegmentedControl::adjustResult(const Fields& fields) {
    if (!fields.isEnabled)
        return std::nullopt;
    return !fields.isPublic;
}

// m_publicWeight reads the member, not the moved-from parameter, and so depends on m_fields being
// declared before it.
VisibilitySegmentedControl::VisibilitySegmentedControl(Fields fields, QWidget* parent)
    : QWidget(parent)
    , m_fields(std::move(fields))
    , m_publicWeight(m_fields.isPublic ? 1.0 : 0.0)
    , m_fade(new QVariantAnimation(this)) {
    AccessibleElement::installFactory();
    m_fade->setDuration(150);
    m_fade->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_publicWeight = v.toDouble();
        update();
    });
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    // Reapplies the stored fields to set the enabled state, name and size policy; isPublic has not
    // changed, so no fade starts.
    setFields(m_fields);
    Appearance::current().followColorScheme(this);
}

void VisibilitySegmentedControl::setFields(const Fields& fields) {
    const bool changed = fields.isPublic != m_fields.isPublic;
    m_fields = fields;
    const Display shown = display();
    setEnabled(fields.isEnabled);
    setAccessibleName(shown.accessibleLabel);
    // A change of compact switches between a control that stretches and one that keeps its content
    // width, so the policy is set again on each call.
    setSizePolicy(shown.segmentsFillWidth ? QSizePolicy::Expanding : QSizePolicy::Fixed,
                  QSizePolicy::Fixed);
    const double target = fields.isPublic ? 1.0 : 0.0;
    m_fade->stop();
    if (changed && isVisible()) {
        // Starting from the weight on screen avoids a jump when the state flips mid-fade: at 0.4
        // on the way to Public, a flip back runs from 0.4 to 0.
        m_fade->setStartValue(m_publicWeight);
        m_fade->setEndValue(target);
        m_fade->start();
    } else {
        m_publicWeight = target;
    }
    updateGeometry();
    update();
}

qreal VisibilitySegmentedControl::segmentWidth(const Display& shown, int index) const {
    return QFontMetricsF(shown.font).horizontalAdvance(shown.segments.at(index).title) +
           2 * shown.horizontalInset;
}

QSize VisibilitySegmentedControl::sizeHint() const {
    const Display shown = display();
    const qreal text = QFontMetricsF(shown.font).height();
    qreal width = segmentWidth(shown, 0) + segmentWidth(shown, 1);
    if (shown.segmentsFillWidth) // equal halves: both as wide as the wider one
        width = 2 * std::max(segmentWidth(shown, 0), segmentWidth(shown, 1));
    return {int(std::ceil(width + 2 * outerInset)),
            int(std::ceil(text + 2 * shown.verticalInset + 2 * outerInset))};
}

QSize VisibilitySegmentedControl::minimumSizeHint() const {
    return sizeHint();
}

QRectF VisibilitySegmentedControl::segmentRect(int index) const {
    const Display shown = display();
    const QRectF inner = QRectF(rect()).adjusted(outerInset, outerInset, -outerInset, -outerInset);
    if (shown.segmentsFillWidth) {
        // A 204-pixel control has 200 inside the outer inset, so the halves start at x 2 and 102.
        const qreal half = inner.width() / 2;
        return {inner.left() + index * half, inner.top(), half, inner.height()};
    }
    // Content-sized segments, centred in whatever room the control has.
    const qreal first = segmentWidth(shown, 0);
    const qreal second = segmentWidth(shown, 1);
    // Segments of 60 and 70 in 150 pixels leave 20 spare, so the pair starts 10 in. The max keeps
    // it at the inset edge when there is too little room.
    const qreal left = inner.left() + std::max<qreal>(0, (inner.width() - first - second) / 2);
    return index == 0 ? QRectF(left, inner.top(), first, inner.height())
                      : QRectF(left + first, inner.top(), second, inner.height());
}

// Returns -1 for a point in neither capsule, such as one in the outer inset or the corners between
// the two.
int VisibilitySegmentedControl::segmentAt(const QPointF& point) const {
    for (int i = 0; i < 2; ++i) {
        if (capsule(segmentRect(i)).contains(point))
            return i;
    }
    return -1;
}

void VisibilitySegmentedControl::paintEvent(QPaintEvent*) {
    const Display shown = display();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(shown.opacity);

    const QRectF outer = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(ThemedColor(PulseColor::PulseLine).resolve(), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(capsule(outer));

    const QColor blue = ThemedColor(PulseColor::PulseBlue).resolve();
    const QColor mute = ThemedColor(PulseColor::PulseInkMute).resolve();
    painter.setFont(shown.font);
    for (int i = 0; i < 2; ++i) {
        // How selected this segment is drawn, easing with the state.
        const double weight = i == 0 ? m_publicWeight : 1.0 - m_publicWeight;
        const QRectF box = segmentRect(i);
        QColor fill = blue;
        // Weight 1 gives derive's selected colours and 0 its unselected ones, so this 0.15 must
        // match the one there. At m_publicWeight 0.25, Public is filled at 0.0375 alpha and
        // Private at 0.1125.
        fill.setAlphaF(float(0.15 * weight));
        painter.fillPath(capsule(box), fill);
        painter.setPen(mix(mute, blue, weight));
        painter.drawText(box, Qt::AlignCenter, shown.segments.at(i).title);
    }
    if (FocusRing::shows(this)) {
        // Lifts the disabled dimming, so the ring keeps its own 0.6 alpha.
        painter.setOpacity(1);
        painter.setPen(QPen(ThemedColor(PulseColor::PulseBlue, 0.6).resolve(), 1.5));
        painter.drawPath(capsule(QRectF(rect()).adjusted(1, 1, -1, -1)));
    }
}

void VisibilitySegmentedControl::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        m_pressedSegment = segmentAt(event->position());
    event->accept();
}

void VisibilitySegmentedControl::mouseReleaseEvent(QMouseEvent* event) {
    // Cleared before any return, so a press can't linger and match a later release. Pressing one
    // segment and releasing over the other does nothing.
    const int pressed = m_pressedSegment;
    m_pressedSegment = -1;
    if (event->button() != Qt::LeftButton || pressed < 0 || segmentAt(event->position()) != pressed)
        return;
    tap(display().segments.at(pressed).target);
}

void VisibilitySegmentedControl::keyPressEvent(QKeyEvent* event) {
    // On a keyboard, the arrow towards a segment taps it.
    if (event->key() == Qt::Key_Left)
        tap(true);
    else if (event->key() == Qt::Key_Right)
        tap(false);
    else
        QWidget::keyPressEvent(event);
}

void VisibilitySegmentedControl::tap(bool target) {
    const std::optional<bool> chosen = tapResult(m_fields, target);
    if (!chosen)
        return;
    // The haptic comes only once tapResult has accepted the request, so tapping the chosen segment
    // gives none.
    Haptics::impact(HapticImpactStyle::light);
    if (m_fields.onChange)
        m_fields.onChange(*chosen);
}

// Both names lead to the same flip, because with two states up and down have the same outcome.
QStringList VisibilitySegmentedControl::accessibleActionNames() const {
    return {QAccessibleActionInterface::increaseAction(),
            QAccessibleActionInterface::decreaseAction()};
}

void VisibilitySegmentedControl::doAccessibleAction(const QString&) {
    // Up or down, the adjustment flips the state; no haptic.
    const std::optional<bool> chosen = adjustResult(m_fields);
    if (chosen && m_fields.onChange)
        m_fields.onChange(*chosen);
}
