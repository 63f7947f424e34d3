/*
 * Paints a push button from a look that can be replaced at any time: shape, fill, outline, and a
 * centred label with an optional symbol before it. Setting the look asks for both a new layout and
 * a repaint, because font, symbol and inset feed the size hint. While busy, a child spinner takes
 * the label's place on the same background.
 */
#include "chat/tools/views/CardButton.h"

#include "ui/ActivitySpinner.h"
#include "ui/Appearance.h"
#include "ui/CapsulePath.h"
#include "ui/TemplateImage.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {
// Counted in both sizeHint() and paintEvent(); the two have to agree for the label to fit.
constexpr qreal symbolGap = 6;
constexpr qreal symbolPoints = 13;
} // namespace

CardButton::CardButton(QWidget* parent)
    : QAbstractButton(parent) {
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_spinner = new ActivitySpinner(ThemedColor::white(), 0.8, this);
    m_spinner->hide();
    Appearance::current().followColorScheme(this);
}

void CardButton::setLook(const Look& look) {
    m_look = look;
    updateGeometry();
    update();
}

// Changes only what is drawn; whether the button is enabled is left as it was.
void CardButton::setBusy(bool busy) {
    m_busy = busy;
    m_spinner->setVisible(busy);
    update();
}

// Adds 24 points to the text's width, plus the symbol's share, and rounds up: a text 80.2 wide
// without a symbol asks for 105. A fixed height of zero or less means the font's height plus the
// inset above and below.
QSize CardButton::sizeHint() const {
    const QFontMetricsF metrics(m_look.font);
    qreal width = metrics.horizontalAdvance(text()) + 24;
    if (!m_look.symbol.isEmpty())
        width += TemplateImage::symbolBox(symbolPoints) + symbolGap;
    const int height = m_look.fixedHeight > 0
                           ? m_look.fixedHeight
                           : int(std::ceil(metrics.height() + 2 * m_look.verticalInset));
    return {int(std::ceil(width)), height};
}

// A minimum width of zero lets a layout squeeze the button below its label, but never below its
// height.
QSize CardButton::minimumSizeHint() const {
    return {0, sizeHint().height()};
}

void CardButton::resizeEvent(QResizeEvent* event) {
    QAbstractButton::resizeEvent(event);
    const QSize side = m_spinner->sizeHint();
    m_spinner->setGeometry(
        QRect(QPoint((width() - side.width()) / 2, (height() - side.height()) / 2), side));
}

void CardButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(m_look.opacity);
    // Half a point in from each edge, so the outline, 1 wide and centred on the path, stays inside
    // the widget.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    // A negative radius asks for a capsule; zero gives square corners.
    if (m_look.cornerRadius < 0)
        shape = capsule(box);
    else
        shape.addRoundedRect(box, m_look.cornerRadius, m_look.cornerRadius);
    if (!m_look.fill.isClear())
        painter.fillPath(shape, m_look.fill.resolve());
    if (!m_look.outline.isClear())
        painter.strokePath(shape, QPen(m_look.outline.resolve(), 1));
    // Stops after the background, leaving the middle to the spinner.
    if (m_busy)
        return;
    const QFontMetricsF metrics(m_look.font);
    const qreal textWidth = metrics.horizontalAdvance(text());
    const qreal symbolWidth =
        m_look.symbol.isEmpty() ? 0 : TemplateImage::symbolBox(symbolPoints) + symbolGap;
    // Centres symbol and text as one block: in a width of 200, a text of 80 and a symbol share of
    // 26 start at 47, with the text at 73. A block wider than the button gives a negative start
    // and overhangs equally on both sides.
    qreal x = (width() - textWidth - symbolWidth) / 2;
    if (!m_look.symbol.isEmpty()) {
        TemplateImage::paintSymbol(
            painter, m_look.symbol,
            QPointF(x + TemplateImage::symbolBox(symbolPoints) / 2, height() / 2.0), symbolPoints,
            m_look.symbolColor.resolve());
        x += symbolWidth;
    }
    painter.setFont(m_look.font);
    painter.setPen(m_look.textColor.resolve());
    painter.drawText(QRectF(x, 0, textWidth + 1, height()), Qt::AlignVCenter | Qt::AlignLeft,
                     text());
}
