/*
 * Draws a capsule notice whose height grows as its text wraps. Fields go through derive to a
 * translated, coloured Display, which is rebuilt on each use rather than stored. textRect measures
 * the wrapped text for the size hints and the painting alike, so both agree on where lines break.
 * The accessible name and the shadow are not part of painting; applyDisplay pushes them to the
 * widget.
 */
#include "ui/TransientBanner.h"

#include "ui/CapsulePath.h"
#include "ui/PulseFont.h"
#include "ui/TemplateImage.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {

constexpr qreal kSymbolPointSize = 14;
constexpr int kUnbounded = 100000;

} // namespace

TransientBanner::Display TransientBanner::derive(const Fields& fields) {
    // The UTF-8 bytes serve as the lookup key; the temporary holding them lives until translate
    // has returned.
    const QString text =
        QCoreApplication::translate("TransientBanner", fields.text.toUtf8().constData());
    return Display{
        text,
        fields.icon,
        kSymbolPointSize,
        ThemedColor::white(),
        fields.tint,
        ShadowStyle{ThemedColor::black(0.15), 6, QPointF(0, 2)},
        text,
    };
}

TransientBanner::TransientBanner(Fields fields, QWidget* parent)
    : QWidget(parent)
    , m_fields(std::move(fields)) {
    AccessibleElement::installFactory();
    // Maximum keeps a layout from stretching the capsule past its hinted width, yet lets it narrow
    // and wrap.
    QSizePolicy policy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    applyDisplay();
    // Painting resolves its colours afresh, but the shadow is only set in applyDisplay, so a
    // scheme change has to run that again.
    Appearance::current().followColorScheme(this, [this] { applyDisplay(); });
}

void TransientBanner::setFields(const Fields& fields) {
    m_fields = fields;
    applyDisplay();
    updateGeometry();
    update();
}

void TransientBanner::applyDisplay() {
    const Display shown = display();
    setAccessibleName(shown.accessibleLabel);
    shown.shadow.apply(this);
}

QRectF TransientBanner::textRect(qreal width, const QString& text) const {
    // The text takes what the insets and the symbol leave, and wraps in it.
    const qreal symbol = TemplateImage::symbolBox(kSymbolPointSize);
    // With a 16-pixel symbol box, a width of 200 leaves 200 - 24 - 16 - 8 = 152 for the text. The
    // floor of 1 keeps the rectangle valid when the widget is narrower than its insets.
    const qreal available = std::max<qreal>(1, width - 2 * horizontalInset - symbol - spacing);
    return QFontMetricsF(PulseFont::heavy14())
        .boundingRect(QRectF(0, 0, available, kUnbounded), Qt::TextWordWrap, text);
}

QSize TransientBanner::sizeHint() const {
    const Display shown = display();
    const QRectF text = textRect(kUnbounded, shown.text);
    const qreal symbol = TemplateImage::symbolBox(kSymbolPointSize);
    const qreal width = 2 * horizontalInset + symbol + spacing + text.width();
    // Rounding up keeps the text from wrapping: 100.3 of text beside a 16-pixel symbol gives
    // 148.3, and 149 leaves 101 for the text, while 148 would leave only 100.
    return {int(std::ceil(width)), heightForWidth(int(std::ceil(width)))};
}

QSize TransientBanner::minimumSizeHint() const {
    const qreal symbol = TemplateImage::symbolBox(kSymbolPointSize);
    const int width = int(std::ceil(2 * horizontalInset + symbol + spacing + 40));
    return {width, heightForWidth(width)};
}

int TransientBanner::heightForWidth(int width) const {
    const QRectF text = textRect(width, display().text);
    const qreal symbol = TemplateImage::symbolBox(kSymbolPointSize);
    return int(std::ceil(2 * verticalInset + std::max(symbol, text.height())));
}

void TransientBanner::paintEvent(QPaintEvent*) {
    const Display shown = display();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = rect();
    painter.fillPath(capsule(bounds), shown.fill.resolve());

    const QColor foreground = shown.foreground.resolve();
    const qreal symbol = TemplateImage::symbolBox(shown.symbolPointSize);
    const QRectF text = textRect(width(), shown.text);
    const qreal contentHeight = std::max(symbol, text.height());
    const qreal top = (height() - contentHeight) / 2;
    const qreal left = horizontalInset;
    TemplateImage::paintSymbol(painter, shown.symbol,
                               QPointF(left + symbol / 2, top + contentHeight / 2),
                               shown.symbolPointSize, foreground);
    painter.setFont(PulseFont::heavy14());
    painter.setPen(foreground);
    // The extra pixel is slack, so that rounding can't wrap a line that only just fitted when
    // measured.
    const QRectF textBox(left + symbol + spacing, top + (contentHeight - text.height()) / 2,
                         text.width() + 1, text.height());
    painter.drawText(textBox, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignVCenter, shown.text);
}
