/*
 * Draws a checkable button as a capsule with a knob at one end. The base class keeps the checked
 * state and handles input; each paint reads that state, the enabled state and the focus afresh,
 * and nothing but the tint is stored here.
 */
#include "ui/ToggleSwitch.h"

#include "ui/Appearance.h"
#include "ui/FocusRing.h"

#include <QPainter>
#include <QPainterPath>

namespace {
constexpr int kWidth = 44;
constexpr int kHeight = 26;
constexpr int kKnobInset = 2;
} // namespace

ToggleSwitch::ToggleSwitch(ThemedColor tint, QWidget* parent)
    : QAbstractButton(parent)
    , m_tint(tint) {
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    Appearance::current().followColorScheme(this);
}

QSize ToggleSwitch::sizeHint() const {
    return {kWidth, kHeight};
}

void ToggleSwitch::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Centres a track of fixed size, so a widget given more room than the hint does not stretch
    // the switch.
    const QRectF track = QRectF(0, 0, kWidth, kHeight)
                             .translated((width() - kWidth) / 2.0, (height() - kHeight) / 2.0);
    const qreal radius = track.height() / 2;
    QColor trackColor =
        isChecked() ? m_tint.resolve() : ThemedColor(PulseColor::PulseLine).resolve();
    // Scales the colour's own alpha, so a translucent tint fades in proportion.
    if (!isEnabled())
        trackColor.setAlphaF(trackColor.alphaF() * 0.4);
    painter.setPen(Qt::NoPen);
    painter.setBrush(trackColor);
    painter.drawRoundedRect(track, radius, radius);

    // The knob is 26 - 2 * 2 = 22 across; its left edge sits 2 from the track's left when off and
    // at 44 - 2 - 22 = 20 when on.
    const qreal knob = track.height() - 2 * kKnobInset;
    const qreal x = isChecked() ? track.right() - kKnobInset - knob : track.left() + kKnobInset;
    painter.setBrush(Qt::white);
    painter.setPen(QPen(QColor(0, 0, 0, 30), 0.5));
    painter.drawEllipse(QRectF(x, track.top() + kKnobInset, knob, knob));

    if (FocusRing::shows(this)) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(m_tint.resolve(), 1.5));
        painter.drawRoundedRect(track.adjusted(-1.5, -1.5, 1.5, 1.5), radius + 1.5, radius + 1.5);
    }
}
