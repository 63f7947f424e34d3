/*
 * Gives the food screens their symbol lookup, field theming and a button drawn from a symbol and
 * an optional text. The button takes everything from its Look; sizeHint() and paintEvent() each
 * work out the layout from the same padding, symbol size and spacing, so a change in one needs the
 * same change in the other.
 */
#include "food/views/FoodViewPieces.h"

#include "ui/Appearance.h"
#include "ui/TemplateImage.h"

#include <QFontMetrics>
#include <QPainter>

#include <cmath>

QString FoodViewPieces::symbolPath(const QString& name) {
    const QString own = QStringLiteral(":/icons/food/%1.svg").arg(name);
    // A food icon wins over the shared symbol of the same name, so adding a file here changes what
    // these screens show.
    return TemplateImage::exists(own) ? own : TemplateImage::symbolPath(name);
}

void FoodViewPieces::themeField(QLineEdit* field) {
    field->setFrame(false);
    field->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; }"));
    const auto recolor = [field] {
        QPalette palette = field->palette();
        palette.setColor(QPalette::Text, ThemedColor(PulseColor::PulseInk).resolve());
        palette.setColor(QPalette::PlaceholderText,
                         ThemedColor(PulseColor::PulseInkQuiet).resolve());
        field->setPalette(palette);
    };
    recolor();
    Appearance::current().followColorScheme(field, recolor);
}

FoodSymbolButton::FoodSymbolButton(Look look, QWidget* parent)
    : QAbstractButton(parent)
    , m_look(std::move(look)) {
    setCursor(Qt::PointingHandCursor);
    setText(m_look.text);
    Appearance::current().followColorScheme(this);
}

void FoodSymbolButton::setLook(Look look) {
    m_look = std::move(look);
    setText(m_look.text);
    updateGeometry();
    update();
}

// A symbol of 14 with no padding, a spacing of 4 and a text 60 wide gives a width of 78. A fixed
// height, when set, overrides both the symbol's and the text's.
QSize FoodSymbolButton::sizeHint() const {
    const int symbol = int(std::ceil(m_look.symbolSize));
    int width = symbol + 2 * m_look.horizontalPadding;
    int height = symbol;
    if (!m_look.text.isEmpty()) {
        const QFontMetrics metrics(m_look.font);
        width += m_look.spacing + metrics.horizontalAdvance(m_look.text);
        height = std::max(height, metrics.height());
    }
    if (m_look.fixedHeight > 0)
        height = m_look.fixedHeight;
    return {width, height};
}

void FoodSymbolButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor color = m_look.color.resolve();
    const qreal side = m_look.symbolSize;
    const QRectF box(m_look.horizontalPadding, (height() - side) / 2.0, side, side);
    if (!m_look.backdrop.isClear()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_look.backdrop.resolve());
        // Painted before the symbol and 2 smaller on each side, so its edge stays inside the
        // symbol's box.
        painter.drawEllipse(box.adjusted(2, 2, -2, -2));
    }
    TemplateImage::paint(painter, m_look.symbolPath, box, color);
    if (!m_look.text.isEmpty()) {
        painter.setFont(m_look.font);
        painter.setPen(color);
        const QRectF textBox(box.right() + m_look.spacing, 0,
                             width() - box.right() - m_look.spacing, height());
        painter.drawText(textBox, Qt::AlignLeft | Qt::AlignVCenter, m_look.text);
    }
}
