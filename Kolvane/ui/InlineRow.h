#pragma once

#include "ui/PulsePalette.h"

#include <QFont>
#include <QList>
#include <QRectF>
#include <QString>

#include <memory>

class QPainter;
class InlineRow;

// One item of a row of text drawn on a shared baseline.
struct InlineRun {
    enum class Kind {
        text,    // `text` in `font` and `color`, at least `minWidth` wide, trailing-aligned
        divider, // a `size` rectangle filled with `color`, `sideSpace` on each side
        spacer,  // flexible empty space of at least `minWidth`
        group    // a nested row, aligned on its own first baseline
    };

    Kind kind = Kind::text;
    QString text;
    QFont font;
    ThemedColor color;
    qreal minWidth = 0;
    QSizeF size;
    qreal sideSpace = 0;
    std::shared_ptr<const InlineRow> row;

    static InlineRun makeText(const QString& text, const QFont& font, const ThemedColor& color,
                              qreal minWidth = 0);
    static InlineRun makeDivider(const QSizeF& size, qreal sideSpace, const ThemedColor& color);
    static InlineRun makeSpacer(qreal minWidth = 0);
    static InlineRun makeGroup(const InlineRow& row);

    friend bool operator==(const InlineRun& a, const InlineRun& b);
};

// A horizontal stack aligned on the first text baseline: texts sit on one
// baseline; shapes stand on it with their bottom edge. Spacers share whatever
// width the row is given beyond its natural width.
class InlineRow {
public:
    QList<InlineRun> runs;
    qreal spacing = 0;

    qreal naturalWidth() const;
    qreal ascent() const;  // from the top of the row to the baseline
    qreal descent() const; // from the baseline to the bottom of the row
    qreal height() const { return ascent() + descent(); }

    // The texts, trimmed, joined by single spaces in order (dividers as "|"):
    // what the row says.
    QString plainText() const;
    // The text runs, depth first.
    QList<InlineRun> texts() const;

    // Draws the row in `rect` (its baseline `ascent()` below the top), spreading
    // any width beyond the natural width over the spacers.
    void paint(QPainter& painter, const QRectF& rect) const;

private:
    qreal runWidth(const InlineRun& run) const;
};
