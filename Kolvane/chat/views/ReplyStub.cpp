/*
 * Measures and paints a quoted reply as a box that shrinks to its text and sits at the left or
 * right of its row. stubRect is the common source: the height, the painting and the hit tests all
 * take the box from it, so the drawn and the clickable area agree. setFields replaces the content
 * and refreshes the cursor, accessible texts, geometry and picture together. Only a tappable stub
 * emits tapped.
 */
#include "chat/views/ReplyStub.h"

#include "ui/PulseFont.h"
#include "ui/PulsePalette.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QTextLayout>

namespace {

constexpr int padX = 8;
constexpr int padY = 6;
constexpr int bar = 2;
constexpr int gap = 6;
// Width kept free beside the stub: even a long quote stops 40 pixels short of the row's width.
constexpr int freeSide = 40;

QFont labelFont() {
    return PulseFont::makeSystem(11, QFont::DemiBold);
}

QFont quoteFont() {
    return PulseFont::makeSystem(12, QFont::Normal);
}

// The quote in at most two lines, the second cut with an ellipsis.
QStringList quoteLines(const QString& quote, int width) {
    QStringList lines;
    QTextLayout layout(quote, quoteFont());
    layout.beginLayout();
    while (lines.size() < 2) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        // Setting the width is what breaks the line, so it must come before textStart and
        // textLength are read.
        line.setLineWidth(width);
        lines.append(quote.mid(line.textStart(), line.textLength()));
    }
    layout.endLayout();
    if (lines.size() == 2) {
        const int shown = int(lines[0].size() + lines[1].size());
        // When the two lines do not cover the whole quote, the second is rebuilt from everything
        // after the first, so the ellipsis stands for real remaining text. With lines of 20 and 18
        // characters from a quote of 50, the last 30 are elided to the width.
        if (shown < quote.size())
            lines[1] = QFontMetrics(quoteFont())
                           .elidedText(quote.mid(lines[0].size()).trimmed(), Qt::ElideRight, width);
    }
    // The result has at least one entry, so stubRect reserves a line of height even for an empty
    // quote.
    if (lines.isEmpty())
        lines.append(QString());
    return lines;
}

} // namespace

ReplyStub::ReplyStub(Fields fields, QWidget* parent)
    : QWidget(parent)
    , m_fields(std::move(fields)) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // The by-value parameter makes passing m_fields to its own setter fine: a copy is made first
    // and then moved back.
    setFields(m_fields);
}

void ReplyStub::setFields(Fields fields) {
    m_fields = std::move(fields);
    setCursor(m_fields.tappable ? Qt::PointingHandCursor : Qt::ArrowCursor);
    const QString label = m_fields.reply.label.value_or(QString());
    setAccessibleName(tr("Reply to") + QLatin1Char(' ') +
                      (label.isEmpty() ? m_fields.reply.quote
                                       : label + QStringLiteral(". ") + m_fields.reply.quote));
    setAccessibleDescription(m_fields.tappable ? tr("Scrolls to the original message")
                                               : tr("Original message not loaded"));
    updateGeometry();
    update();
}

QRect ReplyStub::stubRect(int width) const {
    // The widest text the row allows: 40 + 2 * 8 + 2 + 6 = 64 pixels go elsewhere, so a 320-pixel
    // row leaves 256.
    const int column = std::max(1, width - freeSide - 2 * padX - bar - gap);
    const QString label = m_fields.reply.label.value_or(QString());
    int textWidth = 0;
    if (!label.isEmpty())
        textWidth = QFontMetrics(labelFont()).horizontalAdvance(label);
    const QStringList lines = quoteLines(m_fields.reply.quote, column);
    for (const QString& line : lines)
        textWidth = std::max(textWidth, QFontMetrics(quoteFont()).horizontalAdvance(line));
    // A label wider than the column is capped here and elided when painted.
    textWidth = std::min(textWidth, column);
    int textHeight = int(lines.size()) * QFontMetrics(quoteFont()).height();
    if (!label.isEmpty())
        textHeight += QFontMetrics(labelFont()).height() + 1;
    // Text 100 pixels wide makes a box of 124; when trailing in a 320-pixel row it starts at x =
    // 196.
    const int w = textWidth + 2 * padX + bar + gap;
    const int h = textHeight + 2 * padY;
    return QRect(m_fields.trailing ? width - w : 0, 0, w, h);
}

int ReplyStub::heightForWidth(int width) const {
    return stubRect(width).height();
}

QSize ReplyStub::sizeHint() const {
    return {320, heightForWidth(320)};
}

void ReplyStub::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool active = m_fields.tappable;
    painter.setOpacity(active ? 1.0 : 0.7);
    const QRect r = stubRect(width());
    QColor fill = PulsePalette::color(PulseColor::PulseSurface2);
    // The painter's opacity multiplies this alpha, so a dimmed stub's fill ends up at 0.7 * 0.6 =
    // 0.42.
    fill.setAlphaF(active ? 1.0 : 0.6);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(r, 4, 4);
    painter.setBrush(PulsePalette::color(PulseColor::PulseBlue));
    painter.drawRoundedRect(QRectF(r.left() + padX, r.top() + padY, bar, r.height() - 2 * padY), 1,
                            1);
    const int x = r.left() + padX + bar + gap;
    // Lines break where they were measured: at the widest column the row allows.
    const int wrap = std::max(1, width() - freeSide - 2 * padX - bar - gap);
    // QRect::right() is left + width - 1, hence the + 1. For a box of 124 at x = 0, 123 - 8 - 16 +
    // 1 gives back the 100 pixels of text.
    const int column = r.right() - padX - x + 1;
    int y = r.top() + padY;
    const QString label = m_fields.reply.label.value_or(QString());
    if (!label.isEmpty()) {
        painter.setFont(labelFont());
        painter.setPen(PulsePalette::color(PulseColor::PulseBlue));
        const QFontMetrics metrics(labelFont());
        painter.drawText(QRect(x, y, column, metrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                         metrics.elidedText(label, Qt::ElideRight, column));
        y += metrics.height() + 1;
    }
    painter.setFont(quoteFont());
    painter.setPen(PulsePalette::color(PulseColor::PulseInkSoft));
    const QFontMetrics metrics(quoteFont());
    for (const QString& line : quoteLines(m_fields.reply.quote, wrap)) {
        painter.drawText(QRect(x, y, column, metrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                         line);
        y += metrics.height();
    }
}

void ReplyStub::mousePressEvent(QMouseEvent* event) {
    // A tappable stub keeps the press (so the release comes back here); a
    // dimmed one lets it through to the row.
    if (m_fields.tappable && stubRect(width()).contains(event->position().toPoint()))
        event->accept();
    else
        event->ignore();
}

void ReplyStub::mouseReleaseEvent(QMouseEvent* event) {
    // The box is tested again on release, so a press dragged off the stub does not count as a tap.
    if (event->button() == Qt::LeftButton && m_fields.tappable &&
        stubRect(width()).contains(event->position().toPoint())) {
        emit tapped();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}
