/*
 * Paints a checkable option row by hand, with the label on the left and a drawn check mark on the
 * right. The checked state is read at paint time, and because the class's nextCheckState does
 * nothing, a click leaves that state alone until the owner calls setChecked.
 */
#include "ui/CheckOptionButton.h"

#include "ui/FocusRing.h"
#include "ui/PulseFont.h"
#include "ui/PulsePalette.h"

#include <QPainter>
#include <QPainterPath>

CheckOptionButton::CheckOptionButton(const QString& label, QWidget* parent)
    : QAbstractButton(parent) {
    setText(label);
    setAccessibleName(label);
    setCheckable(true);
    setMinimumHeight(52);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize CheckOptionButton::sizeHint() const {
    return {280, 52};
}

void CheckOptionButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        painter.setOpacity(0.5);
    const bool marked = isChecked();
    QPainterPath shape;
    // The half-pixel inset puts the 1-wide outline on pixel centres, so it stays sharp and inside
    // the widget.
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    if (marked)
        painter.fillPath(shape, PulsePalette::color(PulseColor::PulseSurface2));
    painter.strokePath(
        shape, QPen(PulsePalette::color(marked || FocusRing::shows(this) ? PulseColor::PulseBlue
                                                                         : PulseColor::PulseLine),
                    1));
    painter.setFont(PulseFont::regular17());
    painter.setPen(PulsePalette::color(PulseColor::PulseInk));
    // The right side keeps room for the check mark.
    painter.drawText(rect().adjusted(14, 0, -40, 0), Qt::AlignVCenter | Qt::AlignLeft, text());
    if (marked) {
        // The mark's centre lies 22 pixels from the right edge and its strokes reach 6 to each
        // side, so it spans 16 to 28 pixels from that edge, within the 40 the label leaves free.
        const QPointF c(width() - 14 - 8, height() / 2.0);
        painter.setPen(QPen(PulsePalette::color(PulseColor::PulseBlue), 2.4, Qt::SolidLine,
                            Qt::RoundCap, Qt::RoundJoin));
        painter.drawPolyline(
            QPolygonF({c + QPointF(-6, 0), c + QPointF(-2, 4.5), c + QPointF(6, -5)}));
    }
}
