/*
 * Draws a check mark or chevron as a stroked path in a square widget. The widget only holds the
 * shape and colour; the static paint() does the drawing and can be used on other painters too. The
 * colour is resolved at each paint rather than kept as a fixed value.
 */
#include "ui/ToolCardSymbol.h"

#include "ui/Appearance.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

ToolCardSymbol::ToolCardSymbol(Shape shape, qreal pointSize, const ThemedColor& color,
                               QWidget* parent)
    : QWidget(parent)
    , m_shape(shape)
    , m_color(color) {
    // Rounded up so that a fractional size is not cut: 12.5 gives a side of 13.
    const int side = int(std::ceil(pointSize));
    setFixedSize(side, side);
    Appearance::current().followColorScheme(this);
}

void ToolCardSymbol::paint(QPainter& painter, Shape shape, const QRectF& box, const QColor& color) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The line is 16% of the box's width but at least 1.5, so a box of 20 gets 3.2 and one of 8
    // gets 1.5 rather than 1.28.
    const qreal stroke = std::max<qreal>(1.5, box.width() * 0.16);
    painter.setPen(QPen(color, stroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // Strokes and round caps reach half a line width past the path, so this inset keeps them
    // inside the box.
    const QRectF r = box.adjusted(stroke, stroke, -stroke, -stroke);
    QPainterPath path;
    switch (shape) {
    case Shape::checkmark:
        path.moveTo(r.left(), r.top() + r.height() * 0.55);
        path.lineTo(r.left() + r.width() * 0.38, r.bottom() - r.height() * 0.08);
        path.lineTo(r.right(), r.top() + r.height() * 0.1);
        break;
    case Shape::chevronUp:
        path.moveTo(r.left(), r.center().y() + r.height() * 0.22);
        path.lineTo(r.center().x(), r.center().y() - r.height() * 0.22);
        path.lineTo(r.right(), r.center().y() + r.height() * 0.22);
        break;
    case Shape::chevronDown:
        path.moveTo(r.left(), r.center().y() - r.height() * 0.22);
        path.lineTo(r.center().x(), r.center().y() + r.height() * 0.22);
        path.lineTo(r.right(), r.center().y() - r.height() * 0.22);
        break;
    }
    painter.drawPath(path);
    painter.restore();
}

void ToolCardSymbol::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paint(painter, m_shape, QRectF(rect()), m_color.resolve());
}
