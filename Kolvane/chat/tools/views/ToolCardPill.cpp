/*
 * Draws one line of text in a capsule and sizes itself to it. The size hints measure the text in
 * the widget's font plus the insets; painting then fits the text to the width the layout granted,
 * so both must use the same horizontal inset.
 */
#include "chat/tools/views/ToolCardPill.h"

#include "ui/Appearance.h"
#include "ui/PulseFont.h"
#include "ui/PulsePalette.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {

constexpr qreal horizontalInset = 10;
constexpr qreal verticalInset = 5;

} // namespace

ToolCardPill::ToolCardPill(const QString& text, QWidget* parent)
    : QWidget(parent)
    , m_text(text) {
    setFont(PulseFont::makeSystem(12, QFont::Medium));
    // Wide as its text, narrower when the row is: the text then ends in an
    // ellipsis (the accessible name keeps all of it).
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    setAccessibleName(text);
    Appearance::current().followColorScheme(this);
}

void ToolCardPill::setText(const QString& text) {
    m_text = text;
    setAccessibleName(text);
    // The size hint depends on the text: without this the layout would keep the old width.
    updateGeometry();
    update();
}

QSize ToolCardPill::sizeHint() const {
    const QFontMetricsF metrics(font());
    return {int(std::ceil(metrics.horizontalAdvance(m_text) + 2 * horizontalInset)),
            int(std::ceil(metrics.height() + 2 * verticalInset))};
}

QSize ToolCardPill::minimumSizeHint() const {
    const QSize hint = sizeHint();
    // The floor is 4 * 5 + 2 * 10 = 40 wide; a text 12 wide has a hint of 32, and the smaller
    // value wins, so the minimum never exceeds the hint.
    return {std::min(hint.width(), int(std::ceil(4 * verticalInset + 2 * horizontalInset))),
            hint.height()};
}

void ToolCardPill::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a pixel in on each side, the 1-pixel outline falls on whole pixels and stays inside the
    // widget.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath capsule;
    capsule.addRoundedRect(box, box.height() / 2, box.height() / 2);
    painter.fillPath(capsule, ThemedColor(PulseColor::PulseSurface).resolve());
    painter.setPen(QPen(ThemedColor(PulseColor::PulseLine).resolve(), 1));
    painter.drawPath(capsule);
    painter.setPen(ThemedColor(PulseColor::PulseInkMute).resolve());
    const QRectF textBox = QRectF(rect()).adjusted(horizontalInset, 0, -horizontalInset, 0);
    const QString shown = QFontMetricsF(font()).elidedText(m_text, Qt::ElideRight, textBox.width());
    painter.drawText(textBox, Qt::AlignCenter, shown);
}
