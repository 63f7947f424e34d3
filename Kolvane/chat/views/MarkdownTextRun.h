#pragma once

#include "chat/views/MarkdownParser.h"
#include "chat/views/MarkdownRunDocument.h"

#include <QList>
#include <QRect>
#include <QRegion>
#include <QSize>
#include <QTextDocument>
#include <QUrl>
#include <QWidget>

#include <array>
#include <functional>
#include <optional>
#include <utility>

class QTextCursor;
class URLOpener;

// One paragraph or list item: a read-only document that wraps to the width it
// is given and takes its full height, laid out and drawn. Links open through
// the URL opener.
//
// A streamed answer changes its last paragraph on every flush, so the
// document stays laid out at the width it was last given: a text that only
// grows gets just its new characters inserted, and the size hint is read off
// that one layout instead of laying the text out again unwrapped.
//
// Any edit lays its whole block out again, and a streamed paragraph grows to
// thousands of characters. Lines are broken greedily, so every line but the
// last one stays as it is while text is added at the end: once the last
// block has a few lines, its last line is split off into a block of its own
// at the width in use, and the appends that follow lay out only that short
// tail. The pieces draw exactly as the one block would; at any other width
// the text is built again as one block.
//
// A document costs many times its text, and an answer shows a screenful of
// paragraphs. A run whose text is finished (see settle()) keeps its content
// and the sizes it measured, and builds its document only for the pass of
// the event loop that draws it, measures it at a new width or looks for a
// link in it; the two finished runs drawn last keep theirs. The document's
// life (made, kept, let go, built again) is MarkdownRunDocument's.
class MarkdownTextRun : public QWidget {
public:
    MarkdownTextRun(URLOpener* opener, QWidget* parent);
    ~MarkdownTextRun() override;

    void setOpener(URLOpener* opener) { m_opener = opener; }
    // Called in place of updateGeometry() when the text's size may have
    // changed: the text's column places its blocks itself.
    void setOnResize(std::function<void()> onResize) { m_onResize = std::move(onResize); }
    // Links take the accent of the current colour scheme.
    void refresh();
    // The next content is drawn as soon as it is laid out (a new paragraph
    // at the foot of a streamed answer in sight): its layout keeps the
    // shaped text for the drawing, rather than shaping it again there.
    void keepGlyphsOfFirstLayout();

    // The run keeps what it drew in its document only: a print of the text
    // and its runs tell whether the next content is the same or grew from
    // it. (Holding the text would share a streamed answer's buffer with the
    // chat store, whose next append would then copy all of it.)
    void setContent(const MarkdownInline& content);
    // The text set last will not grow: the run holds its document only
    // while it is drawn, measured or asked for a link under the pointer.
    // Content set afterwards makes it a run like any other again.
    void settle();
    // Whether the run holds its document now; for tests.
    bool holdsDocument() const { return m_life.holds(); }
    // The characters that the finished runs drawn last keep documents for,
    // in all; the two drawn last keep theirs however long they are.
    static constexpr qsizetype keptDrawnCharacters = 2048;
    // Forgets its content and sizes, as a run just made: a finished run
    // scrolled far out of sight is taken up for a new paragraph instead of
    // a new run being made and shown (showing a widget asks the display
    // where the pointer is, a round trip on every new paragraph of a
    // streamed answer). Its document goes back to the spare ones.
    void reset();

    // The text drawn, as the content it was built from gives it (a line
    // break for each of its breaks), read off the document.
    QString plainText() const;
    // Whether it holds any text, known without reading its document (a
    // spare run has none to read).
    bool hasText() const { return m_life.hasText(); }

    // Whether a tapped link is handed to the browser.
    static bool opensLink(const QUrl& url);
    // How many times a run's document was built whole (not grown by
    // appending), in any run so far.
    static quint64 documentBuildCount();
    // How many characters runs' documents have laid out, in all runs so
    // far: each block a change lays out again counts whole.
    static quint64 laidOutCharacterCount();

    // The size hint, and the height at `width`, of a run of `content` in
    // `font` laid out first at `builtAt` (-1: unwrapped), as the run gives
    // them; measured without a widget, in a document that goes at once.
    struct Measured {
        QSize hint;
        int height = 0;
    };
    static Measured measure(const MarkdownInline& content, const QFont& font, qreal builtAt,
                            std::optional<int> width);

    bool hasHeightForWidth() const override { return true; }
    // Each width the document is set to lays the whole text out again, so
    // heights are kept per width until the text changes. At the hint's width
    // or wider no line wraps: the height is the hint's, with no layout.
    int heightForWidth(int width) const override;
    // The text's size with no line wrapped. Laid out at a width, each
    // block's layout already knows its unwrapped width and the metrics of its
    // lines, so the hint needs no second layout; only a word broken inside
    // (one wider than the width) makes the text be laid out unwrapped.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    // The document, built from the settled content when it had gone.
    QTextDocument& document() const;
    // A settled run lets its document go, unless it is among the runs
    // drawn last.
    void releaseDocument() const;
    void keepAsDrawnLast();
    // The link under `position`, if any.
    QString anchorAt(const QPointF& position) const;
    bool mayHoldLinks() const;
    // The rows of `region`, as bands the width of the run that neither
    // overlap nor touch.
    QList<QRect> exposedBands(const QRegion& region) const;

    // The document work of a run, on any document.
    static void insertInto(QTextCursor& cursor, const MarkdownInline& content, qsizetype from,
                           qsizetype to, QList<int>* glyphBlocks);
    static bool fill(QTextDocument& document, qreal width, const MarkdownInline& content,
                     const QFont& font, QList<int>* glyphBlocks);
    static bool splitLastLineOf(QTextDocument& document, int lines);
    static std::optional<QSize> unwrappedSizeOf(const QTextDocument& document);

    // Inserts the text of `content` from `from` up to `to`; the blocks it
    // adds keep their shaped text when `keepGlyphs`.
    void insertContent(QTextCursor& cursor, const MarkdownInline& content, qsizetype from,
                       qsizetype to, bool keepGlyphs = false) const;
    MarkdownInline documentContent() const;
    // Redraws from `top` down: what lies above it is drawn as it was.
    void changed(int top = 0);
    void append(const MarkdownInline& content, qsizetype from);
    void build(const MarkdownInline& content);
    void buildAt(qreal width, const MarkdownInline& content) const;
    void splitLastLine(int lines) const;
    std::optional<QSize> unwrappedSize() const;
    void setTextWidth(qreal width) const;
    void keepGlyphsOfVisibleBlocks();

    // A piece and a line stay under 4,096 characters, past which a layout
    // shapes a block's text in separate runs, so the pieces draw exactly as
    // a streamed paragraph's blocks do.
    static constexpr qsizetype buildPiece = 3840;
    // How many lines a streamed paragraph's last block grows to before its
    // last line is split off. Each append lays that block out again whole,
    // and a flush adds a few words: few lines keep that layout near the
    // new text. (A block per line would keep a layout for every line of a
    // long answer.)
    static constexpr int linesPerBlock = 4;
    // Marks a block whose paragraph goes on in the next block.
    static constexpr int continuesOnNextBlock = 1;

    // Built when first drawn or measured, hence changed in const reads.
    mutable MarkdownRunDocument m_life;

    // The heights measured at the last few widths, in the run itself: a
    // screenful of runs each asked at a few widths (and at many while the
    // window is dragged wider) would otherwise hold a table apiece.
    class Heights {
    public:
        std::optional<int> find(int width) const;
        void insert(int width, int height);
        void clear() {
            m_count = 0;
            m_next = 0;
        }

    private:
        static constexpr int widths = 4;
        std::array<std::pair<int, int>, widths> m_entries{};
        int m_count = 0;
        int m_next = 0;
    };
    mutable Heights m_heights;
    mutable std::optional<QSize> m_hint;
    // Whether the document holds a paragraph split into blocks at its width.
    mutable bool m_split = false;
    // The numbers of the blocks that keep their shaped text.
    mutable QList<int> m_glyphBlocks;
    URLOpener* m_opener;
    std::function<void()> m_onResize;
    mutable bool m_keepsFirstGlyphs = false;
};
