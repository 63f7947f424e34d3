/*
 * Turns the source string of a weigh-in into a symbol, a word and a colour, and draws them as a
 * lone symbol or as a capsule with text. look() makes the choice, and both paintedSize() and
 * paint() start from it, so a source it does not know measures empty and draws nothing. The widget
 * only stores the source and calls the same static functions for its size and painting, which
 * gives rows that call them directly the same picture.
 */
#include "health/views/WeightSourceBadge.h"

#include "ui/Appearance.h"
#include "ui/PulseFont.h"
#include "ui/TemplateImage.h"

#include <QFile>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {
// The two symbol values are sizes handed to symbolBox(), which returns the side of the square
// really used. paintedSize() and paint() share all these numbers and must be changed together.
constexpr qreal kCompactSymbol = 11;
constexpr qreal kFullSymbol = 10;
constexpr qreal kSpacing = 4;
constexpr qreal kPadX = 8;
constexpr qreal kPadY = 3;
} // namespace

std::optional<WeightSourceBadge::Look>
WeightSourceBadge::look(const std::optional<QString>& source) {
    // Comparison is by exact text, so "Manual" matches nothing and falls through to the empty
    // result, just like a missing source.
    if (!source)
        return std::nullopt;
    if (*source == QLatin1String("apple_health"))
        return Look{QStringLiteral("heart.fill"), tr("Apple Health"),
                    tr("Imported from Apple Health"), PulseColor::PulseBad};
    if (*source == QLatin1String("manual"))
        return Look{QStringLiteral("pencil"), tr("Manual"), tr("Entered manually"),
                    PulseColor::PulseInkMute};
    if (*source == QLatin1String("ble_scale"))
        return Look{QStringLiteral("scalemass.fill"), tr("Scale"),
                    tr("Measured on a Bluetooth scale"), PulseColor::PulseBlue};
    return std::nullopt;
}

QString WeightSourceBadge::symbolPath(const QString& name) {
    // A symbol among the health resources wins over the shared one of the same name.
    const QString own = QStringLiteral(":/health/%1.svg").arg(name);
    return QFile::exists(own) ? own : TemplateImage::symbolPath(name);
}

// The size for no source is a default QSizeF, -1 by -1. It counts as empty, and passed on by
// sizeHint() it tells a layout that there is no preferred size.
QSizeF WeightSourceBadge::paintedSize(const std::optional<QString>& source, bool compact) {
    const auto kind = look(source);
    if (!kind)
        return {};
    if (compact) {
        const qreal side = TemplateImage::symbolBox(kCompactSymbol);
        return {side, side};
    }
    const QFontMetricsF metrics(PulseFont::monoBold10());
    const qreal symbol = TemplateImage::symbolBox(kFullSymbol);
    // With a symbol box of 12 and a word 40.3 wide, this gives 16 + 12 + 4 + 40.3 = 72.3, rounded
    // up to 73. paint() takes the same parts off again and has 41 left for the word, so it fits.
    const qreal width = kPadX * 2 + symbol + kSpacing + metrics.horizontalAdvance(kind->label);
    const qreal height = kPadY * 2 + std::max(symbol, metrics.height());
    return {std::ceil(width), std::ceil(height)};
}

void WeightSourceBadge::paint(QPainter& painter, const QRectF& box,
                              const std::optional<QString>& source, bool compact) {
    const auto kind = look(source);
    if (!kind)
        return;
    const QColor color = PulsePalette::color(kind->color);
    // The painter may belong to a caller drawing a whole row, so its state is restored on both
    // ways out, the compact one included.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (compact) {
        const qreal side = TemplateImage::symbolBox(kCompactSymbol);
        TemplateImage::paint(
            painter, symbolPath(kind->symbol),
            QRectF(box.center().x() - side / 2, box.center().y() - side / 2, side, side), color);
        painter.restore();
        return;
    }
    QPainterPath capsule;
    // A radius of half the height makes the ends half circles at whatever height the box has.
    capsule.addRoundedRect(box, box.height() / 2, box.height() / 2);
    painter.fillPath(capsule, PulsePalette::color(PulseColor::PulseSurface));
    const qreal symbol = TemplateImage::symbolBox(kFullSymbol);
    TemplateImage::paint(painter, symbolPath(kind->symbol),
                         QRectF(box.left() + kPadX, box.center().y() - symbol / 2, symbol, symbol),
                         color);
    painter.setFont(PulseFont::monoBold10());
    painter.setPen(color);
    painter.drawText(QRectF(box.left() + kPadX + symbol + kSpacing, box.top(),
                            box.width() - kPadX * 2 - symbol - kSpacing, box.height()),
                     Qt::AlignVCenter | Qt::AlignLeft, kind->label);
    painter.restore();
}

WeightSourceBadge::WeightSourceBadge(std::optional<QString> source, bool compact, QWidget* parent)
    : QWidget(parent)
    , m_compact(compact) {
    setObjectName(QStringLiteral("WeightSourceBadge"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    Appearance::current().followColorScheme(this);
    setSource(std::move(source));
}

void WeightSourceBadge::setSource(std::optional<QString> source) {
    m_source = std::move(source);
    // An unparented widget is a window of its own, and show() would open it as one; that is why
    // the parent is tested before showing.
    const auto kind = look(m_source);
    setAccessibleName(kind ? kind->accessibleName : QString());
    // No source takes no space; a badge without a parent yet is shown with it.
    if (!kind)
        hide();
    else if (parentWidget())
        show();
    // The size policy is fixed to sizeHint(), which changes with the label's width, so the layout
    // has to be told to ask again.
    updateGeometry();
    update();
}

QSize WeightSourceBadge::sizeHint() const {
    return paintedSize(m_source, m_compact).toSize();
}

void WeightSourceBadge::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paint(painter, QRectF(rect()), m_source, m_compact);
}
