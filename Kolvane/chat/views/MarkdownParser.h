#pragma once

#include <QList>
#include <QString>
#include <QStringView>
#include <QTextLayout>

#include <memory>
#include <optional>

// Text with inline markdown runs (emphasis, strong, strikethrough, inline
// code, links) as character formats over ranges of `text`. A plain one has no
// runs.
struct MarkdownInline {
    QString text;
    QList<QTextLayout::FormatRange> runs;

    bool operator==(const MarkdownInline& other) const;
};

// One drawn block: a paragraph (one entry in `items`) or a flat bullet list
// (one entry per item).
struct MarkdownBlock {
    enum class Kind {
        paragraph,
        bullets
    };
    Kind kind = Kind::paragraph;
    QList<MarkdownInline> items;

    bool operator==(const MarkdownBlock& other) const = default;
};

using MarkdownBlocks = std::shared_ptr<const QList<MarkdownBlock>>;

// Reads an answer's markdown into blocks: paragraphs and flat bullet lists
// between blank lines, each with its inline runs. Pure, but for the
// process-wide cache of whole texts' parses.
class MarkdownParser {
public:
    // A block of a text, as its start and length.
    struct Piece {
        qsizetype start;
        qsizetype length;
    };

    // A text's blocks from `from` on: the pieces between blank lines (two
    // line feeds). The last piece is what follows the last break; a text
    // that grows keeps every break before its end, so the pieces before the
    // last one stay as they are. Breaks are looked for from `scanFrom` on
    // (when past `from`): a text that grew is read only from where its
    // earlier part ended.
    static QList<Piece> splitBlocks(const QString& text, qsizetype from, qsizetype scanFrom = 0);
    // Whether every line of `block` with more than horizontal space is an
    // item line, and there is one: the block is a bullet list.
    static bool isListBlock(QStringView block);
    // Appends the block that `block` makes, if any: a paragraph, or a bullet
    // list when every line is an item line.
    static void appendBlock(const QString& block, QList<MarkdownBlock>& result);
    // Splits `text` into paragraphs and bullet lists.
    static QList<MarkdownBlock> parseBlocks(const QString& text);
    // Inline markdown only, every space and line break kept; the plain text
    // when the parser fails.
    static MarkdownInline parseInline(const QString& text);
    // The parse of `text`, which ends in a space, and in `open` the first
    // place where a delimiter was left as text that might open a span with
    // text added after it: none when no later text can change the parse.
    static MarkdownInline parseInlineSettling(const QString& text, std::optional<qsizetype>* open);

    static constexpr int cacheLimit = 256;
    // The characters the cache's texts may hold in all; a longer text is
    // parsed but not kept.
    static constexpr qint64 cacheCharacters = 512 * 1024;
    // The blocks of `text` through the cache: the same text gives the same
    // shared parse while its entry lives.
    static MarkdownBlocks cachedBlocks(const QString& text);
    // How many texts and characters the cache holds now.
    static int cachedTexts();
    static qint64 cachedCharacters();
};
