/*
 * Paints two small marks for the cards: a named symbol, and a text in an outlined capsule. Both
 * take their size hint from what they draw and resolve their colour only while painting. Setters
 * store the value and ask for a repaint; the badge's also tells the layout, since its text sets
 * its size.
 */
#include "chat/tools/views/CardSymbol.h"

#include "ui/Appearance.h"
#include "ui/CapsulePath.h"
#include "ui/TemplateImage.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

CardSymbol::CardSymbol(QString name, qreal pointSize, const ThemedColor& color, QWidget* parent)
    : QWidget(parent)
    , m_name(std::move(name))
    , m_pointSize(pointSize)
    , m_color(color) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    Appearance::current().followColorScheme(this);
}

// The size hint depends on the point size alone, so a new name needs no new layout.
void CardSymbol::setName(const QString& name) {
    m_name = name;
    update();
}

void CardSymbol::setColor(const ThemedColor& color) {
    m_color = color;
    update();
}

QSize CardSymbol::sizeHint() const {
    const int side = int(std::ceil(TemplateImage::symbolBox(m_pointSize)));
    return {side, side};
}

void CardSymbol::paintEvent(QPaintEvent*) {
    if (m_name.isEmpty())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    TemplateImage::paintSymbol(painter, m_name, QRectF(rect()).center(), m_pointSize,
                               m_color.resolve());
}

OutlinedBadge::OutlinedBadge(const QFont& font, QWidget* parent)
    : QWidget(parent)
    , m_font(font) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    Appearance::current().followColorScheme(this);
}

void OutlinedBadge::setText(const QString& text, const ThemedColor& color) {
    m_text = text;
    m_color = color;
    setAccessibleName(text);
    updateGeometry();
    update();
}

QSize OutlinedBadge::sizeHint() const {
    // Rounds up so the text keeps its full room: an advance of 40.3 plus 12 is 52.3, giving a
    // width of 53.
    const QFontMetricsF metrics(m_font);
    return {int(std::ceil(metrics.horizontalAdvance(m_text) + 12)),
            int(std::ceil(metrics.height() + 4))};
}

void OutlinedBadge::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor color = m_color.resolve();
    // The pen is centred on the path, so the half pixel inset keeps the outer half of the line
    // inside the widget.
    painter.strokePath(capsule(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5)), QPen(color, 1));
    painter.setFont(m_font);
    painter.setPen(color);
    painter.drawText(QRectF(rect()), Qt::AlignCenter, m_text);
}
