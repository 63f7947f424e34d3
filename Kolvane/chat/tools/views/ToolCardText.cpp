/*
 * Wraps, measures and paints one text for a tool card. Line breaking lives in shownLines alone:
 * heightForWidth counts its lines and paintEvent draws them, so the height a layout reserves
 * matches what is painted at that width. Nothing is cached, so a new text, font or width is laid
 * out afresh on the next call. The colour is resolved at each paint.
 */
#include "chat/tools/views/ToolCardText.h"

#include "ui/Appearance.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <cmath>

ToolCardText::ToolCardText(const QFont& font, const ThemedColor& color, int maxLines,
                           QWidget* parent)
    : QWidget(parent)
    , m_color(color)
    , m_maxLines(maxLines) {
    setFont(font);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    Appearance::current().followColorScheme(this);
}

void ToolCardText::setText(const QString& text) {
    if (text == m_text)
        return;
    m_text = text;
    // A new text can need another width or number of lines, so the layout must measure again; the
    // colour, alignment and elide setters leave the size alone and only repaint.
    updateGeometry();
    update();
}

void ToolCardText::setColor(const ThemedColor& color) {
    m_color = color;
    update();
}

void ToolCardText::setAlignment(Qt::Alignment alignment) {
    m_alignment = alignment;
    update();
}

void ToolCardText::setElideMode(Qt::TextElideMode mode) {
    m_elideMode = mode;
    update();
}

QStringList ToolCardText::shownLines(qreal width) const {
    if (m_text.isEmpty())
        return {};
    const QFontMetricsF metrics(font());
    if (width <= 0)
        width = 1;
    QTextLayout layout(m_text, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    QStringList lines;
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        // With a limit of 2, the second line starts here and takes everything from its start to
        // the end of the text. A limit of 0 skips this branch, so wrapping runs until the text is
        // used up.
        if (m_maxLines > 0 && lines.size() == m_maxLines - 1) {
            // The last allowed line takes the rest of the text, cut to fit.
            const QString rest = m_text.mid(line.textStart());
            lines.append(metrics.elidedText(rest, m_elideMode, width));
            break;
        }
        // Trimming drops the space left at a break, which would otherwise push right-aligned lines
        // off the edge.
        lines.append(m_text.mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    return lines;
}

int ToolCardText::heightForWidth(int width) const {
    const QFontMetricsF metrics(font());
    // An empty text has no lines but still keeps the height of one.
    const qsizetype lines = std::max<qsizetype>(1, shownLines(width).size());
    return int(std::ceil(lines * metrics.lineSpacing()));
}

QSize ToolCardText::sizeHint() const {
    const QFontMetricsF metrics(font());
    const int natural = int(std::ceil(metrics.horizontalAdvance(m_text)));
    return {natural, heightForWidth(std::max(natural, 1))};
}

QSize ToolCardText::minimumSizeHint() const {
    const QFontMetricsF metrics(font());
    return {int(std::ceil(metrics.horizontalAdvance(QStringLiteral("M\u2026")))),
            int(std::ceil(metrics.lineSpacing()))};
}

void ToolCardText::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(font());
    painter.setPen(m_color.resolve());
    const QFontMetricsF metrics(font());
    // drawText places the baseline, not the top, so the first line starts one ascent down.
    qreal y = metrics.ascent();
    for (const QString& line : shownLines(width())) {
        const qreal x =
            m_alignment & Qt::AlignRight ? width() - metrics.horizontalAdvance(line) : 0;
        painter.drawText(QPointF(x, y), line);
        y += metrics.lineSpacing();
    }
}
