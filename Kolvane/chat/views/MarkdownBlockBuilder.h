#pragma once

#include "chat/views/MarkdownParser.h"

#include <QSize>

#include <optional>

class MarkdownTextRun;
class QFont;
class QWidget;
class URLOpener;

// Makes and fills the widget that draws one block of an answer: a text run
// for a paragraph; for a bullet list, a column of rows, each the list's glyph
// beside a text run. A widget filled again with a block of its kind updates
// in place (a text run only appends what a grown text adds).
class MarkdownBlockBuilder {
public:
    // Whether `item` was made for a block of `block`'s kind.
    static bool fits(const QWidget* item, const MarkdownBlock& block);
    // Whether `item` draws a bullet list.
    static bool isList(const QWidget* item);
    static MarkdownTextRun* makeParagraph(URLOpener* opener, QWidget* parent);
    static QWidget* makeList(QWidget* parent);
    // What the widget of `block` in `font` would measure, made in a column
    // `builtAt` wide (0: no width yet), without making it: its size hint,
    // its height at `width` (the hint's without one) and its minimum width.
    struct Measured {
        QSize hint;
        int height = 0;
        int minimumWidth = 0;
    };
    static Measured measure(const MarkdownBlock& block, const QFont& font, int builtAt,
                            std::optional<int> width);
    // Gives `item`, made for a block of `block`'s kind, the block's content
    // and shows it. The runs of a `finished` block, whose text no longer
    // grows, are settled.
    static void fill(QWidget* item, const MarkdownBlock& block, URLOpener* opener,
                     bool finished = false);
};
