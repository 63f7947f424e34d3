/*
 * Keeps a label's palette in step with its themed colour and the colour scheme, and draws evenly
 * broken lines itself when asked to. In that mode paintEvent() gets its lines from
 * balancedLines(), which measures by calling wrapped() again and again. Nothing is cached, so a
 * new text, font or width counts from the next paint.
 */
#include "ui/PulseLabel.h"

#include <QPainter>
#include <QTextLayout>

namespace {

// The lines plain word wrapping makes of one paragraph at `width`.
QStringList wrapped(const QString& paragraph, const QFont& font, qreal width) {
    QTextLayout layout(paragraph, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // The width settles where this line ends, so it must be set before the length is read and
        // the next line is created.
        line.setLineWidth(width);
        // Trimming drops the space at the break, which would push a centred line off centre.
        lines.append(paragraph.mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    return lines;
}

} // namespace

PulseLabel::PulseLabel(const QString& text, QWidget* parent)
    : QLabel(text, parent) {
    // Needed here because setColor() returns early when given the default colour.
    applyColor();
    Appearance::current().followColorScheme(this, [this] { applyColor(); });
}

PulseLabel* PulseLabel::label(const QString& text, const QFont& font, const ThemedColor& color,
                              QWidget* parent, bool wrap) {
    auto* label = new PulseLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    label->setColor(color);
    label->setWordWrap(wrap);
    label->setForegroundRole(QPalette::WindowText);
    return label;
}

void PulseLabel::setColor(const ThemedColor& color) {
    if (color == m_color)
        return;
    m_color = color;
    applyColor();
}

void PulseLabel::applyColor() {
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, m_color.resolve());
    palette.setColor(QPalette::Text, m_color.resolve());
    setPalette(palette);
}

void PulseLabel::setBalancedLines(bool balanced) {
    if (balanced == m_balanced)
        return;
    m_balanced = balanced;
    // A repaint is enough: balancing keeps the line count, so the size hint need not change.
    update();
}

QStringList PulseLabel::balancedLines(const QString& text, const QFont& font, int width) {
    QStringList result;
    for (const QString& paragraph : text.split(QLatin1Char('\n'))) {
        const QStringList greedy = wrapped(paragraph, font, width);
        if (greedy.size() < 2) {
            // A blank paragraph still adds an empty line, which keeps the gap between its
            // neighbours.
            result.append(greedy.isEmpty() ? QString() : greedy.front());
            continue;
        }
        // Fewer lines never come back as the width shrinks, so the narrowest
        // width with the same count is found by halving.
        int low = 1;
        int high = width;
        // If 300 pixels give two lines and 180 is the narrowest width that still does, 150 fails
        // and raises low to 151, 225 passes and lowers high, and both meet at 180. High is always
        // the full width or one that passed, so the final wrapping keeps the count.
        while (low < high) {
            const int middle = low + (high - low) / 2;
            if (wrapped(paragraph, font, middle).size() <= greedy.size())
                high = middle;
            else
                low = middle + 1;
        }
        result.append(wrapped(paragraph, font, high));
    }
    return result;
}

void PulseLabel::paintEvent(QPaintEvent* event) {
    if (!m_balanced || !wordWrap() || textFormat() == Qt::RichText) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(palette().color(foregroundRole()));
    const QRect area = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    const QStringList lines = balancedLines(text(), font(), area.width());
    const QFontMetrics metrics(font());
    // Lines stand as close as in the label's own wrapped layout.
    const int step = metrics.height();
    const int height = int(lines.size()) * step;
    int top = area.top();
    // Three lines of 20 in an area 100 high start 20 below its top. With neither flag set, the
    // lines start at the top.
    if (alignment() & Qt::AlignVCenter)
        top += (area.height() - height) / 2;
    else if (alignment() & Qt::AlignBottom)
        top += area.height() - height;
    const Qt::Alignment horizontal = alignment() & Qt::AlignHorizontal_Mask;
    for (const QString& line : lines) {
        // Each line gets the full width of the area, so the label's own horizontal alignment
        // places the narrower text.
        painter.drawText(QRect(area.left(), top, area.width(), step),
                         int(horizontal | Qt::AlignVCenter), line);
        top += step;
    }
}
