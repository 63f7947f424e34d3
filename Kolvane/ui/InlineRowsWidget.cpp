/*
 * Measures and paints a stack of lines that it asks the subclass for anew each time, so sizeHint()
 * and paintEvent() must add up heights and gaps alike. After a field changes, refresh() carries it
 * to the accessible name, the layout and the picture.
 */
#include "ui/InlineRowsWidget.h"

#include "ui/Appearance.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

InlineRowsWidget::InlineRowsWidget(QSizePolicy::Policy horizontalPolicy, RowWidth rowWidth,
                                   qreal rowSpacing, QWidget* parent)
    : QWidget(parent)
    , m_rowWidth(rowWidth)
    , m_rowSpacing(rowSpacing) {
    AccessibleElement::installFactory();
    setSizePolicy(horizontalPolicy, QSizePolicy::Fixed);
    Appearance::current().followColorScheme(this);
}

// Not called from the constructor: the label comes from a pure virtual that the subclass can
// answer only once it is built.
void InlineRowsWidget::refresh() {
    setAccessibleName(accessibleLabel());
    updateGeometry();
    update();
}

QSize InlineRowsWidget::sizeHint() const {
    const QList<InlineRow> lines = rows();
    qreal width = 0;
    qreal height = 0;
    for (const InlineRow& line : lines) {
        width = std::max(width, line.naturalWidth());
        height += line.height();
    }
    if (lines.size() > 1)
        height += m_rowSpacing * qreal(lines.size() - 1);
    // Rounded up so that no fraction is cut off: 40.2 asks for 41.
    return {int(std::ceil(width)), int(std::ceil(height))};
}

void InlineRowsWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QList<InlineRow> lines = rows();
    qreal total = 0;
    for (const InlineRow& line : lines)
        total += line.height();
    if (lines.size() > 1)
        total += m_rowSpacing * qreal(lines.size() - 1);
    qreal y = (height() - total) / 2;
    for (const InlineRow& line : lines) {
        const qreal lineWidth = m_rowWidth == RowWidth::fill ? width() : line.naturalWidth();
        line.paint(painter, QRectF(0, y, lineWidth, line.height()));
        y += line.height() + m_rowSpacing;
    }
}
