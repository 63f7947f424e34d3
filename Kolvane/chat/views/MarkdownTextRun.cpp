#include "chat/views/MarkdownTextRun.h"

#include "chat/views/TextPrint.h"
#include "platform/URLOpener.h"
#include "platform/WebAddress.h"
#include "ui/PulsePalette.h"

#include <QAbstractTextDocumentLayout>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QImage>
#include <QLayoutItem>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QResizeEvent>
#include <QTextBlock>
#include <QTextCursor>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

quint64 documentBuilds = 0;
quint64 laidOutCharacters = 0;

// Counts the characters of `document` from `position` on: a change in a
// block lays it and the blocks after it out again.
void countLaidOutFrom(const QTextDocument& document, int position) {
    laidOutCharacters += quint64(std::max(0, document.characterCount() - position));
}

// The finished runs drawn last keep their documents. A translucent edge over
// the list (its top fade) draws the runs under it again on every scroll of
// a streamed answer, and a run drawn again on every flush would build its
// document every time. A flush of a streamed answer draws a few new
// paragraphs before the fade's next pass reaches them, so the runs drawn
// last keep theirs while they hold at most `keptDrawnCharacters` in all
// (and at least two of them do, however long).
constexpr qsizetype keptDrawnRuns = 2;

QList<QPointer<MarkdownTextRun>>& lastDrawnRuns() {
    static QList<QPointer<MarkdownTextRun>> runs;
    return runs;
}

QAccessibleInterface* markdownTextRunAccessible(const QString& className, QObject* object);

} // namespace

MarkdownTextRun::MarkdownTextRun(URLOpener* opener, QWidget* parent)
    : QWidget(parent)
    , m_life(this)
    , m_opener(opener) {
    static const bool accessible = [] {
        QAccessible::installFactory(markdownTextRunAccessible);
        return true;
    }();
    Q_UNUSED(accessible)
    // Its text is drawn from the top: a taller run draws only what it
    // gained, and a change of its text or width draws it again whole.
    setAttribute(Qt::WA_StaticContents);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setMouseTracking(true);
}

void MarkdownTextRun::refresh() {
    build(documentContent());
}

void MarkdownTextRun::setContent(const MarkdownInline& content) {
    if (m_life.isBuiltFrom(content))
        return;
    // A finished text given another one grows or is built from its
    // document again, as any run's is.
    if (m_life.settled()) {
        document();
        m_life.unsettle();
    }
    TextPrint grown;
    if (m_life.extends(content, &grown)) {
        const qsizetype from = m_life.printedSize();
        m_life.remember(content, grown);
        append(content, from);
        return;
    }
    m_life.remember(content, TextPrint(content.text));
    build(content);
}

QString MarkdownTextRun::plainText() const {
    return documentContent().text;
}

void MarkdownTextRun::settle() {
    if (m_life.settled() || !m_life.built())
        return;
    // A run in sight waits for its drawing before it lets go (timerEvent()).
    m_life.settle(documentContent());
}

MarkdownTextRun::~MarkdownTextRun() = default;

QTextDocument& MarkdownTextRun::document() const {
    if (m_life.isReleased())
        buildAt(m_life.releasedWidth(), *m_life.settled());
    return m_life.document();
}

void MarkdownTextRun::releaseDocument() const {
    m_life.stopRelease();
    if (lastDrawnRuns().contains(this) || !m_life.release())
        return;
    m_glyphBlocks.clear();
    m_split = false;
}

void MarkdownTextRun::reset() {
    lastDrawnRuns().removeIf(
        [this](const QPointer<MarkdownTextRun>& run) { return !run || run == this; });
    m_life.reset();
    m_heights.clear();
    m_hint.reset();
    m_split = false;
    m_glyphBlocks.clear();
    m_keepsFirstGlyphs = false;
    m_onResize = {};
    unsetCursor();
}

void MarkdownTextRun::timerEvent(QTimerEvent* event) {
    if (m_life.isReleaseTimer(event->timerId())) {
        // The paint a change posts can come after this timer, and a run in
        // sight is drawn next: it is kept as a run drawn last, so that paint
        // builds no document again.
        m_life.stopRelease();
        if (m_life.settled() && m_life.holds() && !visibleRegion().isEmpty())
            keepAsDrawnLast();
        else
            releaseDocument();
        return;
    }
    QWidget::timerEvent(event);
}

bool MarkdownTextRun::mayHoldLinks() const {
    const std::optional<MarkdownInline>& settled = m_life.settled();
    return !settled || std::any_of(settled->runs.cbegin(), settled->runs.cend(),
                                   [](const auto& run) { return run.format.isAnchor(); });
}

QString MarkdownTextRun::anchorAt(const QPointF& position) const {
    return mayHoldLinks() ? document().documentLayout()->anchorAt(position) : QString();
}

std::optional<int> MarkdownTextRun::Heights::find(int width) const {
    for (int i = 0; i < m_count; ++i)
        if (m_entries[i].first == width)
            return m_entries[i].second;
    return std::nullopt;
}

void MarkdownTextRun::Heights::insert(int width, int height) {
    for (int i = 0; i < m_count; ++i) {
        if (m_entries[i].first == width) {
            m_entries[i].second = height;
            return;
        }
    }
    // Once full, the width measured longest ago makes room.
    m_entries[m_next] = {width, height};
    m_next = (m_next + 1) % widths;
    m_count = std::min(m_count + 1, widths);
}

int MarkdownTextRun::heightForWidth(int width) const {
    if (const std::optional<int> found = m_heights.find(width))
        return *found;
    // Layouts cut a size hint down to QLAYOUTSIZE_MAX and then ask for
    // the height at that width (a layout's total size hint, on every
    // pass). A paragraph wider than that unwrapped would be laid out
    // again whole there, and once more at its own width to be drawn: no
    // row is that wide, so its height there is taken as the unwrapped one.
    if (const QSize hint = sizeHint(); width >= std::min(hint.width(), QLAYOUTSIZE_MAX))
        return hint.height();
    setTextWidth(width);
    const int height = int(std::ceil(document().size().height()));
    m_heights.insert(width, height);
    return height;
}

QSize MarkdownTextRun::sizeHint() const {
    if (!m_hint) {
        if (m_life.textWidth() >= 0 || m_split)
            m_hint = unwrappedSize();
        if (!m_hint) {
            setTextWidth(-1);
            // A long text is built unwrapped in pieces of one line each.
            if (m_split)
                m_hint = unwrappedSize();
        }
        if (!m_hint) {
            const int ideal = int(std::ceil(document().idealWidth()));
            const int height = int(std::ceil(document().size().height()));
            m_hint = QSize(ideal, height);
        }
        m_heights.insert(m_hint->width(), m_hint->height());
    }
    return *m_hint;
}

MarkdownTextRun::Measured MarkdownTextRun::measure(const MarkdownInline& content, const QFont& font,
                                                   qreal builtAt, std::optional<int> width) {
    // The steps of build(), sizeHint() and heightForWidth() of a run, in a
    // document that goes as soon as it is read.
    QTextDocument document;
    MarkdownRunDocument::setUp(document);
    bool split = fill(document, builtAt, content, font, nullptr);
    const auto setWidth = [&](qreal to) {
        if (document.textWidth() == to)
            return;
        if (split)
            split = fill(document, to, content, font, nullptr);
        else
            document.setTextWidth(to);
    };
    std::optional<QSize> hint;
    if (document.textWidth() >= 0 || split)
        hint = unwrappedSizeOf(document);
    if (!hint) {
        setWidth(-1);
        if (split)
            hint = unwrappedSizeOf(document);
    }
    if (!hint)
        hint =
            QSize(int(std::ceil(document.idealWidth())), int(std::ceil(document.size().height())));
    if (!width)
        return {*hint, hint->height()};
    if (*width >= std::min(hint->width(), QLAYOUTSIZE_MAX))
        return {*hint, hint->height()};
    setWidth(*width);
    return {*hint, int(std::ceil(document.size().height()))};
}

QSize MarkdownTextRun::minimumSizeHint() const {
    return {0, heightForWidth(width() > 0 ? width() : 1)};
}

void MarkdownTextRun::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    setTextWidth(width());
    // A finished run keeps no shaped text: its document goes once other
    // runs are drawn after it.
    if (!m_life.settled())
        keepGlyphsOfVisibleBlocks();
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette = palette();
    context.palette.setColor(QPalette::Text, palette().color(QPalette::WindowText));
    // A long answer scrolls mostly out of sight, and a scroll leaves only
    // strips to draw (what came into view, what changed): only the lines in
    // each exposed band of rows are drawn, not all those between them. A
    // region is cut into many rectangles where something lies over the text
    // (a sheet's rounded corners, row by row): their rows are joined into
    // bands, and the painter is held to each band, so that no pixel of a
    // line is drawn twice, which would darken its antialiased edges.
    for (const QRect& band : exposedBands(event->region())) {
        painter.setClipRect(band);
        context.clip = band;
        document().documentLayout()->draw(&painter, context);
    }
    if (m_life.settled())
        keepAsDrawnLast();
}

void MarkdownTextRun::keepAsDrawnLast() {
    QList<QPointer<MarkdownTextRun>>& drawn = lastDrawnRuns();
    drawn.removeIf([this](const QPointer<MarkdownTextRun>& run) { return !run || run == this; });
    drawn.prepend(this);
    qsizetype characters = 0;
    qsizetype kept = 0;
    for (const QPointer<MarkdownTextRun>& run : std::as_const(drawn)) {
        const qsizetype size =
            run && run->m_life.settled() ? run->m_life.settled()->text.size() : 0;
        if (kept >= keptDrawnRuns && characters + size > MarkdownTextRun::keptDrawnCharacters)
            break;
        characters += size;
        ++kept;
    }
    while (drawn.size() > kept)
        if (const QPointer<MarkdownTextRun> out = drawn.takeLast())
            out->releaseDocument();
}

QList<QRect> MarkdownTextRun::exposedBands(const QRegion& region) const {
    QList<QRect> bands;
    // A region's rectangles come top to bottom.
    for (const QRect& exposed : region) {
        if (!bands.isEmpty() && exposed.top() <= bands.last().bottom() + 1)
            bands.last().setBottom(std::max(bands.last().bottom(), exposed.bottom()));
        else
            bands.append(QRect(0, exposed.top(), width(), exposed.height()));
    }
    return bands;
}

// The minimum height is the height at the current width, and layouts
// keep it until the widget says its geometry changed: at a new width
// the old one would keep a grown text clipped.
void MarkdownTextRun::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (event->oldSize().width() != width()) {
        updateGeometry();
        update();
    }
}

void MarkdownTextRun::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange || event->type() == QEvent::PaletteChange) {
        build(documentContent());
        updateGeometry();
    }
    QWidget::changeEvent(event);
}

void MarkdownTextRun::mouseMoveEvent(QMouseEvent* event) {
    const bool overLink = !anchorAt(event->position()).isEmpty();
    setCursor(overLink ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

// A press on a link stays here so that its release comes back; elsewhere
// it goes on to the row (a swipe may start there).
void MarkdownTextRun::mousePressEvent(QMouseEvent* event) {
    if (anchorAt(event->position()).isEmpty())
        event->ignore();
    else
        event->accept();
}

void MarkdownTextRun::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    const QString href = anchorAt(event->position());
    if (href.isEmpty())
        return;
    const QUrl url(href);
    if (m_opener && opensLink(url))
        m_opener->open(url);
}

// Inserts the text of `content` from `from` up to `to`, run by run, as
// one edit so the document lays the changed block out once.
void MarkdownTextRun::insertContent(QTextCursor& cursor, const MarkdownInline& content,
                                    qsizetype from, qsizetype to, bool keepGlyphs) const {
    insertInto(cursor, content, from, to, keepGlyphs ? &m_glyphBlocks : nullptr);
}

// The blocks the text adds keep their shaped text, and their numbers are
// added to `glyphBlocks`, when it is given.
void MarkdownTextRun::insertInto(QTextCursor& cursor, const MarkdownInline& content, qsizetype from,
                                 qsizetype to, QList<int>* glyphBlocks) {
    const QColor link = PulsePalette::color(PulseColor::PulseBlue);
    const QTextCharFormat base;
    qsizetype at = from;
    const int first = cursor.position();
    cursor.beginEditBlock();
    for (const auto& run : content.runs) {
        if (run.start >= to)
            break;
        const qsizetype end = std::min<qsizetype>(run.start + run.length, to);
        if (end <= at)
            continue;
        if (run.start > at)
            cursor.insertText(content.text.mid(at, run.start - at), base);
        const qsizetype start = std::max<qsizetype>(run.start, at);
        QTextCharFormat format = run.format;
        if (format.isAnchor())
            format.setForeground(link);
        cursor.insertText(content.text.mid(start, end - start), format);
        at = end;
    }
    if (at < to)
        cursor.insertText(content.text.mid(at, to - at), base);
    // Set before the edit ends, which lays the new blocks out: they are
    // shaped once, for their layout and their first drawing alike.
    if (glyphBlocks) {
        for (QTextBlock block = cursor.document()->findBlock(first); block.isValid();
             block = block.next()) {
            if (QTextLayout* layout = block.layout()) {
                layout->setCacheEnabled(true);
                if (!glyphBlocks->contains(block.blockNumber()))
                    glyphBlocks->append(block.blockNumber());
            }
        }
    }
    cursor.endEditBlock();
}

// The content the document was built from: its fragments with their
// formats, the blocks a paragraph was split into joined again and a
// line break for every other block break. Built again from this, the
// document comes out the same.
MarkdownInline MarkdownTextRun::documentContent() const {
    if (m_life.settled())
        return *m_life.settled();
    MarkdownInline content;
    for (QTextBlock block = document().begin(); block.isValid(); block = block.next()) {
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
            const QTextFragment piece = fragment.fragment();
            if (!piece.isValid())
                continue;
            const QString text = piece.text();
            const QTextCharFormat format = piece.charFormat();
            if (format != QTextCharFormat())
                content.runs.append({int(content.text.size()), int(text.size()), format});
            content.text += text;
        }
        if (block.next().isValid() && block.userState() != continuesOnNextBlock)
            content.text += u'\n';
    }
    return content;
}

void MarkdownTextRun::changed(int top) {
    m_heights.clear();
    m_hint.reset();
    // A grown text asks its row for room.
    if (m_onResize)
        m_onResize();
    else
        updateGeometry();
    update(QRect(0, top, width(), std::max(0, height() - top)));
}

void MarkdownTextRun::append(const MarkdownInline& content, qsizetype from) {
    // Lines are broken greedily: appending changes the last block from its
    // last line on, and every line above it stays where it was drawn.
    int top = 0;
    QTextDocument& document = this->document();
    if (document.textWidth() > 0) {
        const QTextBlock last = document.lastBlock();
        const QTextLayout* layout = last.layout();
        const QRectF box = document.documentLayout()->blockBoundingRect(last);
        top = int(std::floor(box.top()));
        if (layout && layout->lineCount() > 0)
            top += int(std::floor(layout->lineAt(layout->lineCount() - 1).y()));
    }
    const int changedFrom = document.lastBlock().position();
    QTextCursor cursor(&document);
    cursor.movePosition(QTextCursor::End);
    // One edit, laid out once: the last block's last line split off (as
    // it was laid out by the last append) and the new text after it. Split
    // after the append instead, the block would be laid out twice, the
    // second time for a paragraph that may not grow again.
    cursor.beginEditBlock();
    splitLastLine(linesPerBlock);
    // A run in sight keeps the shaped text of what it is drawing next.
    insertContent(cursor, content, from, content.text.size(), !m_glyphBlocks.isEmpty());
    cursor.endEditBlock();
    countLaidOutFrom(document, changedFrom);
    changed(top);
}

void MarkdownTextRun::keepGlyphsOfFirstLayout() {
    m_keepsFirstGlyphs = true;
}

void MarkdownTextRun::build(const MarkdownInline& content) {
    m_life.markBuilt();
    // Laid out unwrapped until a width is known; after that at the
    // width the row gives, which is the layout the row asks for next.
    buildAt(this->width() > 0 ? qreal(this->width()) : m_life.textWidth(), content);
    changed();
}

// Builds the document again from the content, laid out at `width`.
//
// A block is laid out whole, and the layout of a long paragraph holds
// tens of bytes per character while it is made. So a long text is put
// in piece by piece, each piece ending after a space, and laid out as it
// goes: at a width, the lines before the last one are split off as a
// block of their own, as a streamed paragraph's are; unwrapped, each
// piece is a block of its own (one line each), which the size hint adds
// up. No layout covers more than a piece and a line.
void MarkdownTextRun::buildAt(qreal width, const MarkdownInline& content) const {
    ++documentBuilds;
    // Only a text laid out in one piece is laid out after the last insert.
    const bool keepGlyphs =
        std::exchange(m_keepsFirstGlyphs, false) && width > 0 && content.text.size() <= buildPiece;
    QTextDocument& document = m_life.document();
    m_glyphBlocks.clear();
    m_life.scheduleRelease();
    m_split = fill(document, width, content, font(), keepGlyphs ? &m_glyphBlocks : nullptr);
}

// Builds `document` as buildAt() builds a run's; whether a paragraph was
// split into blocks. The blocks of the last piece keep their shaped text
// when `glyphBlocks` is given.
bool MarkdownTextRun::fill(QTextDocument& document, qreal width, const MarkdownInline& content,
                           const QFont& font, QList<int>* glyphBlocks) {
    // A spare document was emptied when it was given back, and a new one
    // is empty: emptied again, it would be set up anew for nothing.
    if (!document.isEmpty() || document.blockCount() > 1)
        document.clear();
    bool split = false;
    document.setTextWidth(width);
    document.setDefaultFont(font);
    QTextCursor cursor(&document);
    const qsizetype size = content.text.size();
    laidOutCharacters += quint64(size);
    qsizetype at = 0;
    do {
        qsizetype end = std::min(size, at + buildPiece);
        if (end < size) {
            const qsizetype space = content.text.lastIndexOf(u' ', end - 1);
            if (space >= at)
                end = space + 1;
        }
        insertInto(cursor, content, at, end, end >= size ? glyphBlocks : nullptr);
        at = end;
        if (at >= size)
            break;
        if (width > 0) {
            if (splitLastLineOf(document, 2)) {
                // The block split is laid out again, both its parts.
                countLaidOutFrom(document, document.lastBlock().previous().position());
                split = true;
            }
        } else if (content.text.at(at - 1) == u' ') {
            cursor.insertBlock();
            document.lastBlock().previous().setUserState(continuesOnNextBlock);
            document.lastBlock().setUserState(-1);
            split = true;
        }
    } while (at < size);
    return split;
}

// Once the last block has `lines` lines, moves its last line into a
// block of its own, so the next appends lay out only that line and what
// follows it, up to `linesPerBlock` lines. Only at a line that starts
// after a space: a word broken because it was too long for the width
// stays whole.
void MarkdownTextRun::splitLastLine(int lines) const {
    if (splitLastLineOf(m_life.document(), lines))
        m_split = true;
}

bool MarkdownTextRun::splitLastLineOf(QTextDocument& document, int lines) {
    if (document.textWidth() <= 0)
        return false;
    document.size(); // finishes the layout
    const QTextBlock last = document.lastBlock();
    const QTextLayout* layout = last.layout();
    if (!layout || layout->lineCount() < std::max(2, lines))
        return false;
    const int at = layout->lineAt(layout->lineCount() - 1).textStart();
    const QString text = last.text();
    if (at <= 0 || at >= text.size() || !text.at(at - 1).isSpace())
        return false;
    QTextCursor cursor(&document);
    cursor.setPosition(last.position() + at);
    cursor.insertBlock();
    QTextBlock head = document.lastBlock().previous();
    head.setUserState(continuesOnNextBlock);
    document.lastBlock().setUserState(-1);
    return true;
}

// The size the document would have laid out with no width, read off its
// layout at the width it has: each paragraph (a block, or the blocks a
// streamed one was split into) on one line as wide as all its text, as
// tall as the highest ascent and the deepest descent of its wrapped
// lines. None when a line ends inside a word: the widths of the pieces of
// a broken word do not add up to the word's.
std::optional<QSize> MarkdownTextRun::unwrappedSize() const {
    return unwrappedSizeOf(document());
}

std::optional<QSize> MarkdownTextRun::unwrappedSizeOf(const QTextDocument& document) {
    // Reading the size finishes any layout still pending.
    document.size();
    qreal widest = 0;
    qreal height = 0;
    qreal width = 0;
    qreal ascent = 0;
    qreal descent = 0;
    qreal leading = 0;
    bool withLeading = false;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const QTextLayout* layout = block.layout();
        if (!layout || layout->lineCount() == 0)
            continue;
        // Read in place: a long paragraph's blocks are not copied out.
        const int size = block.length() - 1;
        for (int i = 0; i + 1 < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            const int end = line.textStart() + line.textLength();
            if (end <= 0 || end > size ||
                !document.characterAt(block.position() + end - 1).isSpace())
                return std::nullopt;
        }
        width += layout->maximumWidth();
        for (int i = 0; i < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            ascent = std::max(ascent, line.ascent());
            descent = std::max(descent, line.descent());
            leading = std::max(leading, line.leading());
            withLeading = withLeading || line.leadingIncluded();
        }
        if (block.userState() == continuesOnNextBlock)
            continue;
        widest = std::max(widest, width);
        height += std::ceil(ascent + descent + (withLeading ? leading : 0));
        width = ascent = descent = leading = 0;
        withLeading = false;
    }
    return QSize(int(std::ceil(widest)), int(std::ceil(height)));
}

// Any change of the width lays the whole document out again, even to the
// width it has: set it only when it differs. A paragraph split into
// lines at one width is built again as one block for another.
void MarkdownTextRun::setTextWidth(qreal width) const {
    if (m_life.textWidth() == width)
        return;
    if (m_life.isReleased()) {
        m_life.setReleasedWidth(width);
    } else if (m_split) {
        buildAt(width, documentContent());
    } else {
        countLaidOutFrom(document(), 0);
        document().setTextWidth(width);
    }
}

// A block's layout drops its shaped text once laid out or drawn, and
// drawing it shapes the text again: on every flush of a streamed answer
// for every line on screen, since the answer scrolls. The blocks in
// sight keep their shaped text, so they are shaped once while they stay
// in sight; the others let it go, and memory holds only what is shown.
void MarkdownTextRun::keepGlyphsOfVisibleBlocks() {
    const QRect visible = visibleRegion().boundingRect();
    QList<int> kept;
    if (!visible.isEmpty()) {
        const QAbstractTextDocumentLayout* layout = document().documentLayout();
        for (QTextBlock block = document().begin(); block.isValid(); block = block.next()) {
            const QRectF box = layout->blockBoundingRect(block);
            if (box.top() > visible.bottom() + 1)
                break;
            if (box.bottom() < visible.top() - 1)
                continue;
            if (QTextLayout* blockLayout = block.layout()) {
                blockLayout->setCacheEnabled(true);
                kept.append(block.blockNumber());
            }
        }
    }
    for (const int number : std::as_const(m_glyphBlocks)) {
        if (kept.contains(number))
            continue;
        const QTextBlock block = document().findBlockByNumber(number);
        if (!block.isValid() || !block.layout())
            continue;
        block.layout()->setCacheEnabled(false);
        // Drawing with nothing in the clip lets the layout drop what it
        // kept.
        static QImage scratch(1, 1, QImage::Format_ARGB32_Premultiplied);
        QPainter release(&scratch);
        block.layout()->draw(&release, {}, {}, QRectF(0, -1e7, 1, 1));
    }
    m_glyphBlocks = kept;
}

quint64 MarkdownTextRun::documentBuildCount() {
    return documentBuilds;
}

quint64 MarkdownTextRun::laidOutCharacterCount() {
    return laidOutCharacters;
}

bool MarkdownTextRun::opensLink(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == u"http" || scheme == u"https") && !hasUserInfo(url);
}

namespace {

// Screen readers read a run's text off its document when they ask for it,
// so the run keeps no copy of it.
class MarkdownTextRunAccessible : public QAccessibleWidget {
public:
    explicit MarkdownTextRunAccessible(MarkdownTextRun* run)
        : QAccessibleWidget(run, QAccessible::StaticText) {}

    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Name)
            return static_cast<const MarkdownTextRun*>(widget())->plainText();
        return QAccessibleWidget::text(kind);
    }

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        // A run kept empty for a paragraph to come has nothing to read.
        if (!static_cast<const MarkdownTextRun*>(widget())->hasText())
            state.invisible = true;
        return state;
    }
};

QAccessibleInterface* markdownTextRunAccessible(const QString&, QObject* object) {
    if (auto* run = dynamic_cast<MarkdownTextRun*>(object))
        return new MarkdownTextRunAccessible(run);
    return nullptr;
}

} // namespace
