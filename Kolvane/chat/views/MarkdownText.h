#pragma once

#include <QList>
#include <QString>
#include <QTextLayout>
#include <QUrl>
#include <QWidget>

#include <memory>

class URLOpener;
class QVBoxLayout;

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

// Draws the assistant's answer: paragraphs and flat bullet lists, each with
// inline markdown. Font and text colour come from the parent (the bubble sets
// them); only the bullet glyph has a colour of its own. Parses are kept in a
// process-wide cache of 256 texts, so a streamed answer is parsed once per
// distinct text however often it is drawn.
class MarkdownText : public QWidget {
public:
    struct Fields {
        QString text;
        // Opens link taps; only http and https links are opened.
        URLOpener* opener = nullptr;
    };

    static constexpr int blockCacheLimit = 256;

    explicit MarkdownText(Fields fields, QWidget* parent = nullptr);

    const Fields& fields() const { return m_fields; }
    void setFields(Fields fields);

    // The blocks of `text` through the cache: the same text gives the same
    // shared parse while its entry lives.
    static MarkdownBlocks cachedBlocks(const QString& text);
    // Splits `text` into paragraphs and bullet lists; pure.
    static QList<MarkdownBlock> parseBlocks(const QString& text);
    // Inline markdown only, every space and line break kept; the plain text
    // when the parser fails.
    static MarkdownInline parseInline(const QString& text);
    // Whether a tapped link is handed to the browser.
    static bool opensLink(const QUrl& url);

private:
    void rebuild();
    void sizeChanged();

    Fields m_fields;
    MarkdownBlocks m_blocks;
    QVBoxLayout* m_layout;
};
