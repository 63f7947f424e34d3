#pragma once

#include "chat/views/MarkdownBlockBuilder.h"
#include "chat/views/MarkdownGrowingInline.h"
#include "chat/views/MarkdownKeptBlocks.h"
#include "chat/views/MarkdownParser.h"
#include "chat/views/TextPrint.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWidget>

#include <optional>

class MarkdownTextRun;
class URLOpener;

// Draws the assistant's answer: paragraphs and flat bullet lists, each with
// inline markdown. Font and text colour come from the parent (the bubble sets
// them); only the bullet glyph has a colour of its own.
//
// A text that grows (a streamed answer) is parsed from its last paragraph
// break on: the blocks before it cannot change, so they keep their parse,
// their widgets and their layout, and only the last block is parsed, laid out
// and measured again. Of that block, only what follows its part that later
// text cannot change is parsed. Texts set whole are parsed through a process-wide cache
// of at most 256 texts and a bounded number of characters, so a finished
// answer is parsed once however often its row is built.
//
// A long answer keeps a laid-out document only for the blocks shown and
// near them; the others keep their parse and their heights (see
// `minimumLiveMargin`).
class MarkdownText : public QWidget {
public:
    struct Fields {
        QString text;
        // Opens link taps; only http and https links are opened.
        URLOpener* opener = nullptr;
        // The print of `text`, when the caller read it already, and the print
        // of an earlier text that it starts with: the widget then reads the
        // text only from where it last parsed it.
        std::optional<CheckedText> checked = std::nullopt;
    };

    static constexpr int blockCacheLimit = MarkdownParser::cacheLimit;
    // The characters the cache's texts may hold in all; a longer text is
    // parsed but not kept.
    static constexpr qint64 blockCacheCharacters = MarkdownParser::cacheCharacters;

    explicit MarkdownText(const Fields& fields, QWidget* parent = nullptr);

    // Draws `fields.text`. The widget keeps what it drew in its blocks'
    // documents and no copy of the text: a streamed answer's text stays the
    // chat store's alone, so that the store's appends grow it in place.
    void setFields(const Fields& fields);
    URLOpener* opener() const { return m_opener; }
    void setOpener(URLOpener* opener);
    // The characters of the text drawn.
    qsizetype textSize() const { return m_print.size(); }

    // The blocks of `text` through the cache: the same text gives the same
    // shared parse while its entry lives.
    static MarkdownBlocks cachedBlocks(const QString& text) {
        return MarkdownParser::cachedBlocks(text);
    }
    // How many texts and characters the cache holds now.
    static int cachedTexts() { return MarkdownParser::cachedTexts(); }
    static qint64 cachedCharacters() { return MarkdownParser::cachedCharacters(); }
    // How many times a paragraph's document was built whole (not grown by
    // appending), in any view so far; for tests and the benchmark.
    static quint64 documentBuildCount();
    // How many characters paragraphs' documents have laid out, in any view
    // so far; for tests and the benchmark.
    static quint64 laidOutCharacterCount();
    // How many times a block let go was measured from its parse, in any
    // view so far; for tests.
    static quint64 keptMeasureCount();
    // How many of the blocks have their widget now; for tests and the
    // benchmark.
    qsizetype builtBlockCount() const;
    // Splits `text` into paragraphs and bullet lists; pure.
    static QList<MarkdownBlock> parseBlocks(const QString& text) {
        return MarkdownParser::parseBlocks(text);
    }
    // Inline markdown only, every space and line break kept; the plain text
    // when the parser fails.
    static MarkdownInline parseInline(const QString& text) {
        return MarkdownParser::parseInline(text);
    }
    // Whether a tapped link is handed to the browser.
    static bool opensLink(const QUrl& url);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // Brings the block widgets from `from` on in line with `blocks`, the
    // blocks from there on.
    void rebuild(qsizetype from, const QList<MarkdownBlock>& blocks);
    // Makes or updates the widget of block `i`.
    QWidget* buildItem(qsizetype i, const MarkdownBlock& block);
    // Whether the foot of the text is in sight (a streamed answer followed
    // as it grows), asked once for all the blocks one pass builds.
    bool footInSight() const;
    mutable std::optional<bool> m_footInSight;
    // The runs of paragraphs let go, emptied and out of sight, each still
    // shown on its page: a paragraph built later on that page takes one up
    // rather than making and showing a run of its own.
    static constexpr qsizetype spareRunLimit = 8;
    QList<QPointer<MarkdownTextRun>> m_spareRuns;
    MarkdownTextRun* takeSpareRun(QWidget* page);
    void sizeChanged();

    URLOpener* m_opener = nullptr;
    // The text drawn, without its characters.
    TextPrint m_print;
    bool m_parsed = false;
    bool m_rebuilding = false;
    // The parse of each block before the last paragraph break.
    MarkdownKeptBlocks m_kept;
    // The text up to its last paragraph break, and the blocks parsed from
    // it: what a longer text starting with this one keeps as it is.
    qsizetype m_settledCharacters = 0;
    qsizetype m_settledBlocks = 0;
    // The parse of the paragraph that starts there, while it grows.
    MarkdownGrowingInline m_growing;

    // The block widgets, stacked top to bottom with `blockSpacing` between
    // them, as a box layout would stack them. Their bottoms are summed per
    // width over the leading blocks that have not changed since, so a block
    // that changes is measured alone and only it and the blocks after it
    // are moved.
    static constexpr int blockSpacing = 6;
    // The bottom of each block at a width, spacing after it included.
    const QList<int>& bottomsAt(int width) const;
    // The blocks from `from` on were added, removed or changed size.
    void blocksChanged(qsizetype from);
    void placeBlocks();

    QList<QWidget*> m_items;

    // A finished block has a widget (and with it a laid-out document) only
    // while it is shown or less than a quarter of the window's height (at
    // least `minimumLiveMargin`) from what is shown, so that a few turns of
    // the wheel find it built; past one and a half times that its widget
    // goes, and the block keeps its parse and its measured heights, so the
    // column is placed and measured without it. The blocks after the last
    // paragraph break keep their widgets: their parse is not kept. A hidden
    // text keeps every widget. A scroll (by the wheel, a page, the bar or a
    // jump) builds the blocks it brings near as the text moves, so the frame
    // that shows them draws them.
    static constexpr int minimumLiveMargin = 200;
    bool m_liveCheckScheduled = false;
    void scheduleLiveCheck();
    void updateLiveBlocks();
    // The blocks that may have their widget (some twice, some gone since),
    // so that letting go of the far ones passes over these alone.
    QList<qsizetype> m_builtBlocks;
    // The widget a scroll area around the text moves when it scrolls; its
    // moves build the blocks scrolled into view at once, not a pass later.
    QPointer<QWidget> m_scrolled;
    void watchScrolling();
    // What the widget of block `index`, let go, would measure at `width`.
    MarkdownBlockBuilder::Measured measureKept(qsizetype index, std::optional<int> width) const;
    // The size hints of the blocks let go, as measured (an invalid size
    // where none was yet).
    struct KeptHint {
        QSize hint;
        int minimumWidth = 0;
    };
    mutable QList<KeptHint> m_keptHints;
    // Whether block `index` measures as it did when the column was last
    // measured (a block built again from its parse, or drawn in new colours).
    bool keepsItsSize(qsizetype index) const;
    // Places block `index` at the width with the bottoms given.
    void placeItem(qsizetype index, int width, const QList<int>& bottoms);
    // The blocks are children of pages of `blocksPerPage` blocks each, laid
    // over the blocks they hold, so that painting a long answer and Qt's
    // bookkeeping of its children pass over its pages and the blocks of the
    // pages in view, not over every block.
    static constexpr qsizetype blocksPerPage = 32;
    QList<QWidget*> m_pages;
    // The page that holds the block at `index`, made when it is the first.
    QWidget* pageFor(qsizetype index);
    // Places the blocks again from the first list whose height changed.
    void placeChangedLists();
    mutable QHash<int, QList<int>> m_bottoms;
    // Per leading block: the height, widest width and widest minimum width
    // of the blocks' size hints up to it, and the height of the blocks up
    // to it unwrapped.
    struct Hint {
        int height = 0;
        int width = 0;
        int minimumWidth = 0;
        int unwrapped = 0;
    };
    mutable QList<Hint> m_hints;
    const QList<Hint>& hints() const;
    // The width the blocks were placed at, and how many are in place there.
    int m_placedWidth = -1;
    qsizetype m_placed = 0;
    // Bullet lists lay themselves out; their heights when last placed show
    // which one changed.
    QHash<QWidget*, int> m_listHeights;
};
