/*
 * Sets up the padded layout that derived cards fill, and paints the background behind it. Colours
 * are resolved during painting, so each repaint uses the current ones.
 */
#include "chat/tools/views/ToolCardFrame.h"

#include "ui/Appearance.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

ToolCardFrame::ToolCardFrame(qreal radius, const ThemedColor& fill, QWidget* parent)
    : QWidget(parent)
    , m_radius(radius)
    , m_fill(fill)
    , m_content(new QVBoxLayout(this)) {
    m_content->setContentsMargins(horizontalPadding, verticalPadding, horizontalPadding,
                                  verticalPadding);
    m_content->setSpacing(0);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    Appearance::current().followColorScheme(this);
}

void ToolCardFrame::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A 1-wide pen is centred on its path, so half a unit of inset keeps the outline inside the
    // widget instead of clipping its outer half.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(box, m_radius, m_radius);
    painter.fillPath(shape, m_fill.resolve());
    painter.setPen(QPen(ThemedColor(PulseColor::PulseLine).resolve(), 1));
    painter.drawPath(shape);
}
