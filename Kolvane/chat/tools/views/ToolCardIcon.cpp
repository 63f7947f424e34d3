/*
 * Draws one symbol centred in a fixed square, resolving its colour on each paint.
 */
#include "chat/tools/views/ToolCardIcon.h"

#include "ui/Appearance.h"
#include "ui/TemplateImage.h"

#include <QPainter>

#include <cmath>

ToolCardIcon::ToolCardIcon(const QString& symbol, qreal pointSize, const ThemedColor& color,
                           QWidget* parent)
    : QWidget(parent)
    , m_symbol(symbol)
    , m_pointSize(pointSize)
    , m_color(color) {
    // Rounded up so a fractional box still fits: 15.2 would give a side of 16, where plain
    // truncation would give 15.
    const int side = int(std::ceil(TemplateImage::symbolBox(pointSize)));
    setFixedSize(side, side);
    Appearance::current().followColorScheme(this);
}

void ToolCardIcon::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    TemplateImage::paintSymbol(painter, m_symbol, QRectF(rect()).center(), m_pointSize,
                               m_color.resolve());
}
