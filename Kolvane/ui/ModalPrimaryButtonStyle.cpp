/*
 * Draws a wide primary button whose colours, font and opacity come from a separate style value.
 * Painting asks the style for a Look with the current pressed state, so a change of style needs
 * only a repaint. Drawing and hit testing build the same rounded bar and have to stay in step.
 */
#include "ui/ModalPrimaryButtonStyle.h"

#include "ui/Appearance.h"
#include "ui/FocusRing.h"
#include "ui/PulseFont.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

// The two states act separately: `enabled` changes only the fill, `pressed` only the opacity.
ModalPrimaryButtonStyle::Look ModalPrimaryButtonStyle::look(bool pressed) const {
    return Look{
        PulseFont::heavy15(),
        ThemedColor::white(),
        enabled ? ThemedColor(PulseColor::PulseBlue) : ThemedColor(PulseColor::PulseBlue, 0.4),
        pressed ? 0.85 : 1.0,
    };
}

ModalPrimaryButton::ModalPrimaryButton(const QString& text, QWidget* parent)
    : QAbstractButton(parent) {
    setText(text);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    Appearance::current().followColorScheme(this);
}

// Styles are compared by `enabled` alone, so a further field would have to join this test or its
// changes would be dropped. The widget's own enabled state is not touched here.
void ModalPrimaryButton::setButtonStyle(ModalPrimaryButtonStyle style) {
    if (style.enabled == m_style.enabled)
        return;
    m_style = style;
    update();
}

// The text width is rounded up before the padding is added: 120.3 gives 121 + 48 = 169.
QSize ModalPrimaryButton::sizeHint() const {
    const qreal textWidth = QFontMetricsF(PulseFont::heavy15()).horizontalAdvance(text());
    return {int(std::ceil(textWidth)) + 48, int(ModalPrimaryButtonStyle::height)};
}

// Independent of the label, so a long text does not stop a layout from making the button narrow.
QSize ModalPrimaryButton::minimumSizeHint() const {
    return {int(ModalPrimaryButtonStyle::height), int(ModalPrimaryButtonStyle::height)};
}

void ModalPrimaryButton::paintEvent(QPaintEvent*) {
    const ModalPrimaryButtonStyle::Look look = m_style.look(isDown());
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Applies to the bar, the focus ring and the label together.
    painter.setOpacity(look.opacity);
    QPainterPath bar;
    bar.addRoundedRect(QRectF(rect()), ModalPrimaryButtonStyle::cornerRadius,
                       ModalPrimaryButtonStyle::cornerRadius);
    painter.fillPath(bar, look.fill.resolve());
    // The ring is inset by 3 and its radius is smaller by 3, which keeps its corners concentric
    // with the bar's.
    if (FocusRing::shows(this)) {
        painter.setPen(QPen(QColor(255, 255, 255, 150), 2));
        painter.drawRoundedRect(QRectF(rect()).adjusted(3, 3, -3, -3),
                                ModalPrimaryButtonStyle::cornerRadius - 3,
                                ModalPrimaryButtonStyle::cornerRadius - 3);
    }
    painter.setFont(look.font);
    painter.setPen(look.labelColor.resolve());
    painter.drawText(rect(), Qt::AlignCenter, text());
}

// A click in the square corners outside the curve does not count. The half-pixel shift tests the
// centre of a pixel: (0, 0) is checked at (0.5, 0.5).
bool ModalPrimaryButton::hitButton(const QPoint& pos) const {
    QPainterPath bar;
    bar.addRoundedRect(QRectF(rect()), ModalPrimaryButtonStyle::cornerRadius,
                       ModalPrimaryButtonStyle::cornerRadius);
    return bar.contains(QPointF(pos) + QPointF(0.5, 0.5));
}
