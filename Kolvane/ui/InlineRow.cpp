/*
 * Measures and paints a line of text, dividers, spacers and nested rows on a shared baseline. Runs
 * are built by the make functions, and runWidth() gives each one's width, which naturalWidth()
 * sums and paint() uses again to advance, so measuring and drawing agree. Groups make the
 * measuring, text and painting methods recurse into the nested row.
 */
#include "ui/InlineRow.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>

InlineRun InlineRun::makeText(const QString& text, const QFont& font, const ThemedColor& color,
                              qreal minWidth) {
    InlineRun run;
    run.kind = Kind::text;
    run.text = text;
    run.font = font;
    run.color = color;
    run.minWidth = minWidth;
    return run;
}

InlineRun InlineRun::makeDivider(const QSizeF& size, qreal sideSpace, const ThemedColor& color) {
    InlineRun run;
    run.kind = Kind::divider;
    run.size = size;
    run.sideSpace = sideSpace;
    run.color = color;
    return run;
}

InlineRun InlineRun::makeSpacer(qreal minWidth) {
    InlineRun run;
    run.kind = Kind::spacer;
    run.minWidth = minWidth;
    return run;
}

InlineRun InlineRun::makeGroup(const InlineRow& row) {
    InlineRun run;
    run.kind = Kind::group;
    // The group keeps its own copy of the row, so later changes to the caller's row do not reach
    // it. Copies of the run share that one constant row.
    run.row = std::make_shared<const InlineRow>(row);
    return run;
}

bool operator==(const InlineRun& a, const InlineRun& b) {
    // Fields a kind does not use are compared too; the make functions leave them at their
    // defaults, so they match.
    if (a.kind != b.kind || a.text != b.text || a.font != b.font || !(a.color == b.color) ||
        a.minWidth != b.minWidth || a.size != b.size || a.sideSpace != b.sideSpace)
        return false;
    if (a.kind != InlineRun::Kind::group)
        return true;
    // Groups are equal by content, not by pointer, and the comparison recurses through nested
    // groups. Both runs must have a row, as makeGroup() ensures.
    return a.row->spacing == b.row->spacing && a.row->runs == b.row->runs;
}

qreal InlineRow::runWidth(const InlineRun& run) const {
    switch (run.kind) {
    case InlineRun::Kind::text:
        return std::max(run.minWidth, QFontMetricsF(run.font).horizontalAdvance(run.text));
    case InlineRun::Kind::divider:
        return run.size.width() + 2 * run.sideSpace;
    case InlineRun::Kind::spacer:
        return run.minWidth;
    case InlineRun::Kind::group:
        return run.row->naturalWidth();
    }
    return 0;
}

qreal InlineRow::naturalWidth() const {
    qreal width = 0;
    for (const InlineRun& run : runs)
        width += runWidth(run);
    // Spacing goes between runs only: widths of 30, 13 and 20 with spacing 4 give 63 + 8 = 71.
    // Without the check an empty row would get a negative width.
    if (runs.size() > 1)
        width += spacing * (runs.size() - 1);
    return width;
}

qreal InlineRow::ascent() const {
    qreal ascent = 0;
    for (const InlineRun& run : runs) {
        switch (run.kind) {
        case InlineRun::Kind::text:
            ascent = std::max(ascent, QFontMetricsF(run.font).ascent());
            break;
        case InlineRun::Kind::divider:
            // A divider stands on the baseline, so its full height counts here and it adds nothing
            // to descent().
            ascent = std::max(ascent, run.size.height());
            break;
        case InlineRun::Kind::spacer:
            break;
        case InlineRun::Kind::group:
            ascent = std::max(ascent, run.row->ascent());
            break;
        }
    }
    return ascent;
}

qreal InlineRow::descent() const {
    qreal descent = 0;
    for (const InlineRun& run : runs) {
        if (run.kind == InlineRun::Kind::text)
            descent = std::max(descent, QFontMetricsF(run.font).descent());
        else if (run.kind == InlineRun::Kind::group)
            descent = std::max(descent, run.row->descent());
    }
    return descent;
}

QString InlineRow::plainText() const {
    QStringList parts;
    for (const InlineRun& run : runs) {
        // Text is trimmed and blank text skipped, since the join puts in the spaces between parts.
        if (run.kind == InlineRun::Kind::text && !run.text.trimmed().isEmpty())
            parts.append(run.text.trimmed());
        else if (run.kind == InlineRun::Kind::divider)
            parts.append(QStringLiteral("|"));
        else if (run.kind == InlineRun::Kind::group)
            parts.append(run.row->plainText());
    }
    return parts.join(QLatin1Char(' '));
}

QList<InlineRun> InlineRow::texts() const {
    QList<InlineRun> found;
    for (const InlineRun& run : runs) {
        if (run.kind == InlineRun::Kind::text)
            found.append(run);
        else if (run.kind == InlineRun::Kind::group)
            found.append(run.row->texts());
    }
    return found;
}

void InlineRow::paint(QPainter& painter, const QRectF& rect) const {
    // The row hangs from the top of rect; spare height stays below it.
    const qreal baseline = rect.top() + ascent();
    const int spacers = int(std::count_if(runs.begin(), runs.end(), [](const InlineRun& run) {
        return run.kind == InlineRun::Kind::spacer;
    }));
    // Spare width is shared equally by the spacers: a natural width of 71 in a rect of 111 leaves
    // 40, so two spacers grow by 20 each. In a rect that is too narrow this is 0 and the row runs
    // past the right edge.
    const qreal extra = std::max<qreal>(0, rect.width() - naturalWidth());
    qreal x = rect.left();
    for (const InlineRun& run : runs) {
        qreal width = runWidth(run);
        switch (run.kind) {
        case InlineRun::Kind::text: {
            painter.setFont(run.font);
            painter.setPen(run.color.resolve());
            const qreal textWidth = QFontMetricsF(run.font).horizontalAdvance(run.text);
            // Text narrower than its minWidth is right-aligned in it: a 25 wide text in a 40 wide
            // slot starts 15 in.
            painter.drawText(QPointF(x + width - textWidth, baseline), run.text);
            break;
        }
        case InlineRun::Kind::divider:
            painter.fillRect(QRectF(x + run.sideSpace, baseline - run.size.height(),
                                    run.size.width(), run.size.height()),
                             run.color.resolve());
            break;
        case InlineRun::Kind::spacer:
            if (spacers > 0)
                width += extra / spacers;
            break;
        case InlineRun::Kind::group:
            // Raising the nested row by its own ascent puts its baseline on this one. It gets just
            // its natural width, so spacers inside a group do not grow.
            run.row->paint(painter,
                           QRectF(x, baseline - run.row->ascent(), width, run.row->height()));
            break;
        }
        x += width + spacing;
    }
}
