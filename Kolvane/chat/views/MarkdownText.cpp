#include "chat/views/MarkdownText.h"

#include "chat/views/TextPrint.h"
#include "platform/ObjectCache.h"
#include "platform/URLOpener.h"
#include "platform/WebAddress.h"
#include "ui/Appearance.h"
#include "ui/PulseFont.h"
#include "ui/PulsePalette.h"

#include <QAbstractTextDocumentLayout>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QLayoutItem>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <functional>
#include <md4c.h>
#include <optional>
#include <vector>

bool MarkdownInline::operator==(const MarkdownInline& other) const {
    if (text != other.text || runs.size() != other.runs.size())
        return false;
    for (qsizetype i = 0; i < runs.size(); ++i) {
        const auto& a = runs[i];
        const auto& b = other.runs[i];
        if (a.start != b.start || a.length != b.length || a.format != b.format)
            return false;
    }
    return true;
}

namespace {

// A line feed that is not the second half of a CR LF pair: CR LF counts as
// one character that is not a line feed, so it splits neither blocks nor lines.
bool isLineFeedAt(const QString& text, qsizetype i) {
    return text.at(i) == u'\n' && (i == 0 || text.at(i - 1) != u'\r');
}

// A text's blocks from `from` on: the pieces between blank lines (two line
// feeds), each as its start and length. The last piece is what follows the
// last break; a text that grows keeps every break before its end, so the
// pieces before the last one stay as they are.
struct BlockPiece {
    qsizetype start;
    qsizetype length;
};

// Breaks are looked for from `scanFrom` on (when past `from`): a text that
// grew is read only from where its earlier part ended.
QList<BlockPiece> splitBlocks(const QString& text, qsizetype from, qsizetype scanFrom = 0) {
    QList<BlockPiece> pieces;
    qsizetype start = from;
    qsizetype i = std::max(from, scanFrom);
    while (i + 1 < text.size()) {
        if (isLineFeedAt(text, i) && text.at(i + 1) == u'\n') {
            pieces.append({start, i - start});
            i += 2;
            start = i;
        } else {
            ++i;
        }
    }
    pieces.append({start, text.size() - start});
    return pieces;
}

QStringList splitLines(const QString& block) {
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < block.size(); ++i) {
        if (isLineFeedAt(block, i)) {
            lines << block.mid(start, i - start);
            start = i + 1;
        }
    }
    lines << block.mid(start);
    return lines;
}

bool isHorizontalSpace(QChar c) {
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

QString trimHorizontal(const QString& line) {
    qsizetype begin = 0;
    qsizetype end = line.size();
    while (begin < end && isHorizontalSpace(line.at(begin)))
        ++begin;
    while (end > begin && isHorizontalSpace(line.at(end - 1)))
        --end;
    return line.mid(begin, end - begin);
}

bool isItemLine(QStringView line) {
    return line.startsWith(u"- ") || line.startsWith(u"* ") || line == u"-" || line == u"*";
}

// Whether every line of `block` with more than horizontal space is an item
// line, and there is one: the block is a bullet list. Reads the block in
// place, and a line that starts with neither marker ends the search at its
// first character, so a long paragraph is not read to its end to find out.
bool isListBlock(QStringView block) {
    bool any = false;
    qsizetype start = 0;
    while (start <= block.size()) {
        qsizetype first = start;
        while (first < block.size() && isHorizontalSpace(block.at(first)))
            ++first;
        const bool lineEnd =
            first == block.size() ||
            (block.at(first) == u'\n' && (first == 0 || block.at(first - 1) != u'\r'));
        if (!lineEnd && block.at(first) != u'-' && block.at(first) != u'*')
            return false;
        qsizetype end = first;
        while (end < block.size() &&
               !(block.at(end) == u'\n' && (end == 0 || block.at(end - 1) != u'\r')))
            ++end;
        QStringView line = block.sliced(start, end - start);
        start = end + 1;
        while (!line.isEmpty() && isHorizontalSpace(line.front()))
            line = line.sliced(1);
        while (!line.isEmpty() && isHorizontalSpace(line.back()))
            line.chop(1);
        if (line.isEmpty())
            continue;
        if (!isItemLine(line))
            return false;
        any = true;
    }
    return any;
}

// Whether `text` holds nothing that inline markdown reads (escapes, code,
// emphasis, strikethrough, links, entities, raw angle brackets) nor anything
// the parser rewrites (NUL, carriage returns, tabs, lone halves of surrogate
// pairs): its parse is then the text itself with no runs, and a long plain
// answer is not run through the parser at every flush.
bool isPlainInline(QStringView text) {
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'\\':
        case u'`':
        case u'*':
        case u'_':
        case u'~':
        case u'[':
        case u']':
        case u'!':
        case u'<':
        case u'>':
        case u'&':
        case u'\0':
        case u'\r':
        case u'\t':
            return false;
        default:
            if (c.isSurrogate())
                return false;
        }
    }
    return true;
}

QString entityText(const QByteArray& entity) {
    static const QHash<QByteArray, QString> named = {
        {"&amp;", "&"},   {"&lt;", "<"},   {"&gt;", ">"},
        {"&quot;", "\""}, {"&apos;", "'"}, {"&nbsp;", QString(QChar(0x00A0))}};
    if (const auto found = named.constFind(entity); found != named.cend())
        return *found;
    if (entity.startsWith("&#") && entity.endsWith(';')) {
        const bool hex = entity.size() > 3 && (entity.at(2) == 'x' || entity.at(2) == 'X');
        bool ok = false;
        const uint code =
            entity.mid(hex ? 3 : 2, entity.size() - (hex ? 4 : 3)).toUInt(&ok, hex ? 16 : 10);
        if (ok && code > 0 && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF))
            return QString::fromUcs4(reinterpret_cast<const char32_t*>(&code), 1);
        return QString(QChar(0xFFFD));
    }
    return QString::fromUtf8(entity);
}

// An equal format seen lately, so that a long answer's runs share a few
// formats instead of holding a copy each (a format's properties cost far
// more than the characters a run covers).
QTextCharFormat sharedFormat(const QTextCharFormat& format) {
    static QList<QTextCharFormat> recent;
    for (const QTextCharFormat& seen : std::as_const(recent))
        if (seen == format)
            return seen;
    if (recent.size() >= 32)
        recent.removeFirst();
    recent.append(format);
    return format;
}

// md4c always parses blocks. To keep it to inline syntax, every source line is
// framed by a no-break space at both ends: then no line opens a block, is
// blank or indented, or ends in a hard break, and the whole text is one
// paragraph. The framing characters are dropped again by their offsets.
struct InlineParse {
    QByteArray source;
    std::vector<bool> added;          // per byte of `source`: part of a framing character
    std::vector<QByteArray> lineEnds; // the source's line endings, in order
    std::vector<qsizetype> lineEndAt; // where each one starts in `source`
    qsizetype consumed = 0;           // end of the last source text handed out
    size_t nextLineEnd = 0;

    MarkdownInline result;
    QList<QTextCharFormat> spans;
    // Whether to note where delimiter characters were left as text, and
    // those places in `source`.
    bool trackLiterals = false;
    std::vector<qsizetype> literalBytes;
    int paragraphs = 0;
    bool unexpectedBlock = false;

    explicit InlineParse(const QString& text) {
        const QByteArray utf8 = text.toUtf8();
        const QByteArray frame = QString(QChar(0x00A0)).toUtf8();
        auto addFrame = [&] {
            source += frame;
            added.insert(added.end(), size_t(frame.size()), true);
        };
        qsizetype i = 0;
        addFrame();
        while (i < utf8.size()) {
            const char c = utf8.at(i);
            if (c == '\r' || c == '\n') {
                const qsizetype length =
                    (c == '\r' && i + 1 < utf8.size() && utf8.at(i + 1) == '\n') ? 2 : 1;
                addFrame();
                lineEndAt.push_back(source.size());
                lineEnds.push_back(utf8.mid(i, length));
                source += utf8.mid(i, length);
                added.insert(added.end(), size_t(length), false);
                addFrame();
                i += length;
            } else {
                source += c;
                added.push_back(false);
                ++i;
            }
        }
        addFrame();
    }

    // Where in the parsed text (in UTF-16 code units) the parser left
    // delimiter characters as text, when asked to note them.
    QList<qsizetype> literalPositions() const {
        QList<qsizetype> positions;
        qsizetype units = 0;
        size_t next = 0;
        for (qsizetype i = 0; i < source.size() && next < literalBytes.size(); ++i) {
            if (added[size_t(i)])
                continue;
            if (literalBytes[next] == i) {
                positions.append(units);
                ++next;
            }
            // A lead byte starts a character: two code units from four bytes on.
            const auto byte = uchar(source.at(i));
            if ((byte & 0xC0) != 0x80)
                units += byte >= 0xF0 ? 2 : 1;
        }
        return positions;
    }

    QTextCharFormat currentFormat() const {
        QTextCharFormat format;
        for (const QTextCharFormat& span : spans)
            format.merge(span);
        return format;
    }

    void append(const QString& piece) {
        if (piece.isEmpty())
            return;
        const QTextCharFormat format = currentFormat();
        const int start = int(result.text.size());
        result.text += piece;
        if (format.properties().isEmpty())
            return;
        if (!result.runs.isEmpty()) {
            auto& last = result.runs.last();
            if (last.start + last.length == start && last.format == format) {
                last.length += int(piece.size());
                return;
            }
        }
        result.runs.append({start, int(piece.size()), sharedFormat(format)});
    }

    bool inSource(const char* text) const {
        return text >= source.constData() && text < source.constData() + source.size();
    }

    // Source text without the framing characters. `literal`: plain text,
    // whose delimiter characters the parser left unused.
    void appendSource(const char* text, unsigned size, bool literal) {
        const qsizetype offset = text - source.constData();
        QByteArray kept;
        kept.reserve(size);
        for (qsizetype i = offset; i < offset + qsizetype(size); ++i) {
            if (added[size_t(i)])
                continue;
            const char c = source.at(i);
            kept += c;
            if (literal && trackLiterals &&
                (c == '*' || c == '_' || c == '~' || c == '`' || c == '[' || c == '<'))
                literalBytes.push_back(i);
        }
        consumed = offset + size;
        while (nextLineEnd < lineEndAt.size() && lineEndAt[nextLineEnd] < consumed)
            ++nextLineEnd;
        append(QString::fromUtf8(kept));
    }

    // A line break the parser reports: the source's own line ending.
    void appendLineEnd() {
        while (nextLineEnd < lineEndAt.size() && lineEndAt[nextLineEnd] < consumed)
            ++nextLineEnd;
        if (nextLineEnd < lineEnds.size()) {
            consumed = lineEndAt[nextLineEnd] + lineEnds[nextLineEnd].size();
            append(QString::fromUtf8(lineEnds[nextLineEnd++]));
        } else {
            append(QStringLiteral("\n"));
        }
    }
};

int enterBlock(MD_BLOCKTYPE type, void*, void* userdata) {
    auto* parse = static_cast<InlineParse*>(userdata);
    if (type == MD_BLOCK_P)
        ++parse->paragraphs;
    else if (type != MD_BLOCK_DOC)
        parse->unexpectedBlock = true;
    return 0;
}

int leaveBlock(MD_BLOCKTYPE, void*, void*) {
    return 0;
}

QString attributeText(const MD_ATTRIBUTE& attribute) {
    return QString::fromUtf8(attribute.text, qsizetype(attribute.size));
}

int enterSpan(MD_SPANTYPE type, void* detail, void* userdata) {
    auto* parse = static_cast<InlineParse*>(userdata);
    QTextCharFormat format;
    switch (type) {
    case MD_SPAN_EM:
        format.setFontItalic(true);
        break;
    case MD_SPAN_STRONG:
        format.setFontWeight(QFont::Bold);
        break;
    case MD_SPAN_DEL:
        format.setFontStrikeOut(true);
        break;
    case MD_SPAN_CODE:
        format.setFontFixedPitch(true);
        format.setFontFamilies(QStringList{QStringLiteral("monospace")});
        break;
    case MD_SPAN_A: {
        const auto* link = static_cast<const MD_SPAN_A_DETAIL*>(detail);
        format.setAnchor(true);
        format.setAnchorHref(attributeText(link->href));
        format.setFontUnderline(true);
        break;
    }
    default:
        break;
    }
    parse->spans.append(format);
    return 0;
}

int leaveSpan(MD_SPANTYPE, void*, void* userdata) {
    auto* parse = static_cast<InlineParse*>(userdata);
    if (!parse->spans.isEmpty())
        parse->spans.removeLast();
    return 0;
}

int onText(MD_TEXTTYPE type, const MD_CHAR* text, MD_SIZE size, void* userdata) {
    auto* parse = static_cast<InlineParse*>(userdata);
    switch (type) {
    case MD_TEXT_SOFTBR:
    case MD_TEXT_BR:
        parse->appendLineEnd();
        break;
    case MD_TEXT_NULLCHAR:
        parse->append(QString(QChar(0xFFFD)));
        break;
    case MD_TEXT_ENTITY:
        if (parse->inSource(text))
            parse->consumed = (text - parse->source.constData()) + size;
        parse->append(entityText(QByteArray(text, qsizetype(size))));
        break;
    default:
        if (parse->inSource(text))
            parse->appendSource(text, size, type == MD_TEXT_NORMAL);
        else
            parse->append(QString::fromUtf8(text, qsizetype(size)));
        break;
    }
    return 0;
}

// The list marker, in the muted ink of the current scheme.
class BulletGlyph : public QWidget {
public:
    using QWidget::QWidget;
    QSize sizeHint() const override {
        const QFontMetrics metrics(font());
        return {metrics.horizontalAdvance(QStringLiteral("\u2022")), metrics.height()};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setFont(font());
        painter.setPen(PulsePalette::color(PulseColor::PulseInkMute));
        painter.drawText(QPointF(0, QFontMetrics(font()).ascent()), QStringLiteral("\u2022"));
    }
};

quint64 documentBuilds = 0;

ObjectCache<QString, MarkdownBlocks>& blockCache() {
    static ObjectCache<QString, MarkdownBlocks> cache(MarkdownText::blockCacheLimit,
                                                      MarkdownText::blockCacheCharacters);
    return cache;
}

// Appends the block that `piece` makes, if any: a paragraph, or a bullet list
// when every line is an item line.
void parseBlock(const QString& block, QList<MarkdownBlock>& result) {
    if (block.isEmpty())
        return;
    if (!isListBlock(block)) {
        result.append({MarkdownBlock::Kind::paragraph, {MarkdownText::parseInline(block)}});
        return;
    }
    MarkdownBlock list{MarkdownBlock::Kind::bullets, {}};
    for (const QString& line : splitLines(block)) {
        const QString item = trimHorizontal(line);
        if (!item.isEmpty())
            list.items.append(MarkdownText::parseInline(item.size() >= 2 ? item.mid(2) : item));
    }
    result.append(list);
}

// One paragraph or list item: a read-only document that wraps to the width it
// is given and takes its full height. Links open through the URL opener.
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
QAccessibleInterface* markdownTextRunAccessible(const QString& className, QObject* object);

class MarkdownTextRun : public QWidget {
public:
    MarkdownTextRun(URLOpener* opener, QWidget* parent)
        : QWidget(parent)
        , m_opener(opener) {
        static const bool accessible = [] {
            QAccessible::installFactory(markdownTextRunAccessible);
            return true;
        }();
        Q_UNUSED(accessible)
        m_document.setDocumentMargin(0);
        m_document.setUndoRedoEnabled(false);
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
        setMouseTracking(true);
    }

    void setOpener(URLOpener* opener) { m_opener = opener; }
    // Called in place of updateGeometry() when the text's size may have
    // changed: the text's column places its blocks itself.
    void setOnResize(std::function<void()> onResize) { m_onResize = std::move(onResize); }
    // Links take the accent of the current colour scheme.
    void refresh() { build(documentContent()); }

    // The run keeps what it drew in its document only: a print of the text
    // and its runs tell whether the next content is the same or grew from
    // it. (Holding the text would share a streamed answer's buffer with the
    // chat store, whose next append would then copy all of it.)
    void setContent(const MarkdownInline& content) {
        if (m_built && content.runs == m_runs && m_print.matches(content.text))
            return;
        TextPrint grown;
        if (m_built && extends(content, &grown)) {
            const qsizetype from = m_print.size();
            remember(content, grown);
            append(content, from);
            return;
        }
        remember(content, TextPrint(content.text));
        build(content);
    }

    // The text drawn, as the content it was built from gives it (a line
    // break for each of its breaks), read off the document.
    QString plainText() const { return documentContent().text; }

    bool hasHeightForWidth() const override { return true; }
    // Each width the document is set to lays the whole text out again, so
    // heights are kept per width until the text changes. At the hint's width
    // or wider no line wraps: the height is the hint's, with no layout.
    int heightForWidth(int width) const override {
        if (const auto found = m_heights.constFind(width); found != m_heights.cend())
            return *found;
        // Layouts cut a size hint down to QLAYOUTSIZE_MAX and then ask for
        // the height at that width (a layout's total size hint, on every
        // pass). A paragraph wider than that unwrapped would be laid out
        // again whole there, and once more at its own width to be drawn: no
        // row is that wide, so its height there is taken as the unwrapped one.
        if (const QSize hint = sizeHint(); width >= std::min(hint.width(), QLAYOUTSIZE_MAX))
            return hint.height();
        setTextWidth(width);
        const int height = int(std::ceil(m_document.size().height()));
        m_heights.insert(width, height);
        return height;
    }
    // The text's size with no line wrapped. Laid out at a width, each
    // block's layout already knows its unwrapped width and the metrics of its
    // lines, so the hint needs no second layout; only a word broken inside
    // (one wider than the width) makes the text be laid out unwrapped.
    QSize sizeHint() const override {
        if (!m_hint) {
            if (m_document.textWidth() >= 0 || m_split)
                m_hint = unwrappedSize();
            if (!m_hint) {
                setTextWidth(-1);
                // A long text is built unwrapped in pieces of one line each.
                if (m_split)
                    m_hint = unwrappedSize();
            }
            if (!m_hint) {
                const int ideal = int(std::ceil(m_document.idealWidth()));
                const int height = int(std::ceil(m_document.size().height()));
                m_hint = QSize(ideal, height);
            }
            m_heights.insert(m_hint->width(), m_hint->height());
        }
        return *m_hint;
    }
    QSize minimumSizeHint() const override {
        return {0, heightForWidth(width() > 0 ? width() : 1)};
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        QPainter painter(this);
        setTextWidth(width());
        keepGlyphsOfVisibleBlocks();
        QAbstractTextDocumentLayout::PaintContext context;
        // A long answer scrolls mostly out of sight: only the lines in the
        // exposed part are drawn.
        context.clip = event->rect();
        context.palette = palette();
        context.palette.setColor(QPalette::Text, palette().color(QPalette::WindowText));
        m_document.documentLayout()->draw(&painter, context);
    }

    // The minimum height is the height at the current width, and layouts
    // keep it until the widget says its geometry changed: at a new width
    // the old one would keep a grown text clipped.
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        if (event->oldSize().width() != width())
            updateGeometry();
    }

    void changeEvent(QEvent* event) override {
        if (event->type() == QEvent::FontChange || event->type() == QEvent::PaletteChange) {
            build(documentContent());
            updateGeometry();
        }
        QWidget::changeEvent(event);
    }

    void mouseMoveEvent(QMouseEvent* event) override {
        const bool overLink = !m_document.documentLayout()->anchorAt(event->position()).isEmpty();
        setCursor(overLink ? Qt::PointingHandCursor : Qt::ArrowCursor);
    }

    // A press on a link stays here so that its release comes back; elsewhere
    // it goes on to the row (a swipe may start there).
    void mousePressEvent(QMouseEvent* event) override {
        if (m_document.documentLayout()->anchorAt(event->position()).isEmpty())
            event->ignore();
        else
            event->accept();
    }

    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton)
            return;
        const QString href = m_document.documentLayout()->anchorAt(event->position());
        if (href.isEmpty())
            return;
        const QUrl url(href);
        if (m_opener && MarkdownText::opensLink(url))
            m_opener->open(url);
    }

private:
    // Whether `next` is the content drawn with text added at the end and
    // every character drawn keeping its format: then inserting the new
    // characters gives the same document as building it again. A text that
    // ends inside a CR LF pair or a surrogate pair is built again, since
    // its last character reads differently once the rest arrives. On a
    // match, `grown` gets the print of `next`'s text.
    bool extends(const MarkdownInline& next, TextPrint* grown) const {
        const qsizetype size = m_print.size();
        if (size == 0 || next.text.size() <= size)
            return false;
        if (m_last == u'\r' || m_last.isHighSurrogate())
            return false;
        // The new runs cut at the old end must be the old runs.
        qsizetype matched = 0;
        for (const auto& run : next.runs) {
            if (run.start >= size)
                break;
            if (matched >= m_runs.size())
                return false;
            const auto& old = m_runs[matched++];
            const int length = int(std::min<qsizetype>(run.length, size - run.start));
            if (old.start != run.start || old.length != length || old.format != run.format)
                return false;
        }
        return matched == m_runs.size() && m_print.isGrownInto(next.text, grown);
    }

    void remember(const MarkdownInline& content, const TextPrint& print) {
        m_print = print;
        m_runs = content.runs;
        m_last = content.text.isEmpty() ? QChar() : content.text.back();
    }

    // Inserts the text of `content` from `from` up to `to`, run by run, as
    // one edit so the document lays the changed block out once.
    static void insertContent(QTextCursor& cursor, const MarkdownInline& content, qsizetype from,
                              qsizetype to) {
        const QColor link = PulsePalette::color(PulseColor::PulseBlue);
        const QTextCharFormat base;
        qsizetype at = from;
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
        cursor.endEditBlock();
    }

    // The content the document was built from: its fragments with their
    // formats, the blocks a paragraph was split into joined again and a
    // line break for every other block break. Built again from this, the
    // document comes out the same.
    MarkdownInline documentContent() const {
        MarkdownInline content;
        for (QTextBlock block = m_document.begin(); block.isValid(); block = block.next()) {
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

    void changed() {
        m_heights.clear();
        m_hint.reset();
        // A grown text asks its row for room.
        if (m_onResize)
            m_onResize();
        else
            updateGeometry();
        update();
    }

    void append(const MarkdownInline& content, qsizetype from) {
        QTextCursor cursor(&m_document);
        cursor.movePosition(QTextCursor::End);
        insertContent(cursor, content, from, content.text.size());
        splitLastLine(linesPerBlock);
        changed();
    }

    void build(const MarkdownInline& content) {
        m_built = true;
        // Laid out unwrapped until a width is known; after that at the
        // width the row gives, which is the layout the row asks for next.
        buildAt(this->width() > 0 ? qreal(this->width()) : m_document.textWidth(), content);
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
    // A piece and a line stay under 4,096 characters, past which a layout
    // shapes a block's text in separate runs, so the pieces draw exactly as
    // a streamed paragraph's blocks do.
    static constexpr qsizetype buildPiece = 3840;
    void buildAt(qreal width, const MarkdownInline& content) const {
        ++documentBuilds;
        m_document.clear();
        m_glyphBlocks.clear();
        m_split = false;
        m_document.setTextWidth(width);
        m_document.setDefaultFont(font());
        QTextCursor cursor(&m_document);
        const qsizetype size = content.text.size();
        qsizetype at = 0;
        do {
            qsizetype end = std::min(size, at + buildPiece);
            if (end < size) {
                const qsizetype space = content.text.lastIndexOf(u' ', end - 1);
                if (space >= at)
                    end = space + 1;
            }
            insertContent(cursor, content, at, end);
            at = end;
            if (at >= size)
                break;
            if (width > 0) {
                splitLastLine(2);
            } else if (content.text.at(at - 1) == u' ') {
                cursor.insertBlock();
                m_document.lastBlock().previous().setUserState(continuesOnNextBlock);
                m_document.lastBlock().setUserState(-1);
                m_split = true;
            }
        } while (at < size);
    }

    // Once the last block has `lines` lines, moves its last line into a
    // block of its own, so the next appends lay out only that line and what
    // follows it, up to `linesPerBlock` lines. (A block per line would keep
    // a layout for every line of a long answer.) Only at a line that starts
    // after a space: a word broken because it was too long for the width
    // stays whole.
    static constexpr int linesPerBlock = 16;
    void splitLastLine(int lines) const {
        if (m_document.textWidth() <= 0)
            return;
        m_document.size(); // finishes the layout
        const QTextBlock last = m_document.lastBlock();
        const QTextLayout* layout = last.layout();
        if (!layout || layout->lineCount() < std::max(2, lines))
            return;
        const int at = layout->lineAt(layout->lineCount() - 1).textStart();
        const QString text = last.text();
        if (at <= 0 || at >= text.size() || !text.at(at - 1).isSpace())
            return;
        QTextCursor cursor(&m_document);
        cursor.setPosition(last.position() + at);
        cursor.insertBlock();
        QTextBlock head = m_document.lastBlock().previous();
        head.setUserState(continuesOnNextBlock);
        m_document.lastBlock().setUserState(-1);
        m_split = true;
    }

    // The size the document would have laid out with no width, read off its
    // layout at the width it has: each paragraph (a block, or the blocks a
    // streamed one was split into) on one line as wide as all its text, as
    // tall as the highest ascent and the deepest descent of its wrapped
    // lines. None when a line ends inside a word: the widths of the pieces of
    // a broken word do not add up to the word's.
    std::optional<QSize> unwrappedSize() const {
        // Reading the size finishes any layout still pending.
        m_document.size();
        qreal widest = 0;
        qreal height = 0;
        qreal width = 0;
        qreal ascent = 0;
        qreal descent = 0;
        qreal leading = 0;
        bool withLeading = false;
        for (QTextBlock block = m_document.begin(); block.isValid(); block = block.next()) {
            const QTextLayout* layout = block.layout();
            if (!layout || layout->lineCount() == 0)
                continue;
            // Read in place: a long paragraph's blocks are not copied out.
            const int size = block.length() - 1;
            for (int i = 0; i + 1 < layout->lineCount(); ++i) {
                const QTextLine line = layout->lineAt(i);
                const int end = line.textStart() + line.textLength();
                if (end <= 0 || end > size ||
                    !m_document.characterAt(block.position() + end - 1).isSpace())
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
    void setTextWidth(qreal width) const {
        if (m_document.textWidth() == width)
            return;
        if (m_split)
            buildAt(width, documentContent());
        else
            m_document.setTextWidth(width);
    }

    // A block's layout drops its shaped text once laid out or drawn, and
    // drawing it shapes the text again: on every flush of a streamed answer
    // for every line on screen, since the answer scrolls. The blocks in
    // sight keep their shaped text, so they are shaped once while they stay
    // in sight; the others let it go, and memory holds only what is shown.
    void keepGlyphsOfVisibleBlocks() {
        const QRect visible = visibleRegion().boundingRect();
        QList<int> kept;
        if (!visible.isEmpty()) {
            const QAbstractTextDocumentLayout* layout = m_document.documentLayout();
            for (QTextBlock block = m_document.begin(); block.isValid(); block = block.next()) {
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
            const QTextBlock block = m_document.findBlockByNumber(number);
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

    // Marks a block whose paragraph goes on in the next block.
    static constexpr int continuesOnNextBlock = 1;

    mutable QTextDocument m_document;
    mutable QHash<int, int> m_heights;
    mutable std::optional<QSize> m_hint;
    // Whether the document holds a paragraph split into blocks at its width.
    mutable bool m_split = false;
    // The numbers of the blocks that keep their shaped text.
    mutable QList<int> m_glyphBlocks;
    // What the document was built from, without its text.
    TextPrint m_print;
    QList<QTextLayout::FormatRange> m_runs;
    QChar m_last;
    URLOpener* m_opener;
    std::function<void()> m_onResize;
    bool m_built = false;
};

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
};

QAccessibleInterface* markdownTextRunAccessible(const QString&, QObject* object) {
    if (auto* run = dynamic_cast<MarkdownTextRun*>(object))
        return new MarkdownTextRunAccessible(run);
    return nullptr;
}

} // namespace

MarkdownText::MarkdownText(const Fields& fields, QWidget* parent)
    : QWidget(parent) {
    setFields(fields);
    Appearance::current().followColorScheme(this, [this] {
        for (QWidget* child : findChildren<QWidget*>())
            if (auto* run = dynamic_cast<MarkdownTextRun*>(child))
                run->refresh();
    });
}

void MarkdownText::setOpener(URLOpener* opener) {
    if (opener == m_opener)
        return;
    m_opener = opener;
    // Runs already built keep working, now with the new opener.
    for (QWidget* child : findChildren<QWidget*>())
        if (auto* run = dynamic_cast<MarkdownTextRun*>(child))
            run->setOpener(m_opener);
}

void MarkdownText::setFields(const Fields& fields) {
    setOpener(fields.opener);
    const QString& text = fields.text;
    const std::optional<CheckedText>& checked = fields.checked;
    if (m_parsed && (checked ? checked->print == m_print : m_print.matches(text)))
        return;
    const qsizetype previousSize = m_print.size();
    TextPrint grown;
    bool isGrown = false;
    if (m_parsed && checked) {
        isGrown = checked->grownFrom == m_print;
        grown = checked->print;
    } else if (m_parsed) {
        isGrown = m_print.isGrownInto(text, &grown);
    }
    qsizetype from = 0;
    if (isGrown) {
        m_print = grown;
        // The text grew: the blocks before its last paragraph break stay,
        // and only what follows the break is parsed again. Growing texts
        // stay out of the cache, which would otherwise keep a copy of each.
        from = m_settledBlocks;
        m_blocks.resize(m_settledBlocks);
        // The earlier text holds no break after the settled part; one may
        // end in its last character.
        const QList<BlockPiece> pieces = splitBlocks(text, m_settledCharacters, previousSize - 1);
        for (qsizetype i = 0; i < pieces.size(); ++i) {
            const QString piece = text.mid(pieces[i].start, pieces[i].length);
            if (piece.isEmpty() || isListBlock(piece)) {
                m_growing.reset();
                parseBlock(piece, m_blocks);
            } else {
                m_blocks.append({MarkdownBlock::Kind::paragraph, {m_growing.parse(piece)}});
            }
            if (i + 1 < pieces.size()) {
                m_settledBlocks = m_blocks.size();
                m_settledCharacters = pieces[i + 1].start;
                m_growing.reset();
            }
        }
    } else {
        m_print = checked ? checked->print : TextPrint(text);
        m_growing.reset();
        m_blocks = *cachedBlocks(text);
        const QList<BlockPiece> pieces = splitBlocks(text, 0);
        m_settledBlocks = std::count_if(pieces.cbegin(), pieces.cend() - 1,
                                        [](const BlockPiece& piece) { return piece.length > 0; });
        m_settledCharacters = pieces.last().start;
    }
    m_parsed = true;
    rebuild(from);
    // The blocks after the last break were handed to their runs and are
    // parsed again as the text grows; kept, a streamed answer's last
    // paragraph would share the chat store's buffer.
    if (m_blocks.size() > m_settledBlocks)
        m_blocks.resize(m_settledBlocks);
}

namespace {

void invalidateTree(QLayout* layout) {
    layout->invalidate();
    for (int i = 0; i < layout->count(); ++i)
        if (QLayout* nested = layout->itemAt(i)->layout())
            invalidateTree(nested);
}

} // namespace

// Qt carries a change of size up one layout per pass of the event loop and
// leaves nested layouts to the pass that reaches them, so meanwhile the
// layouts above would ask a streamed text for its height at its last
// flush's size: a layout of the whole text each time. Marked stale at once,
// up to the widget that is not in a layout (the row), they ask at the new
// size, which needs none.
void MarkdownText::sizeChanged() {
    updateGeometry();
    for (QWidget* widget = parentWidget(); widget; widget = widget->parentWidget()) {
        if (QLayout* layout = widget->layout())
            invalidateTree(layout);
        if (!widget->parentWidget() || !widget->parentWidget()->layout())
            break;
        widget->updateGeometry();
    }
}

// Blocks are rebuilt in place by position, from the first one that may have
// changed, so a streamed answer only redraws and measures its last block.
void MarkdownText::rebuild(qsizetype from) {
    const QList<MarkdownBlock>& blocks = m_blocks;
    // The blocks from `from` on are measured again below, once.
    m_rebuilding = true;
    qsizetype changed = std::min(from, blocks.size());
    if (m_items.size() > blocks.size()) {
        while (m_items.size() > blocks.size()) {
            QWidget* gone = m_items.takeLast();
            m_listHeights.remove(gone);
            delete gone;
        }
        while (m_pages.size() * blocksPerPage >= m_items.size() + blocksPerPage)
            delete m_pages.takeLast();
        // The last block left is placed again, and with it its page, which
        // ends there now.
        changed = std::min(changed, std::max<qsizetype>(m_items.size() - 1, 0));
    }
    changed = std::min(changed, m_items.size());
    for (qsizetype i = from; i < blocks.size(); ++i)
        buildItem(i, blocks[i]);
    m_rebuilding = false;
    blocksChanged(changed);
    placeBlocks();
    sizeChanged();
    scheduleLiveCheck();
}

// Makes or updates the widget of block `i`.
QWidget* MarkdownText::buildItem(qsizetype i, const MarkdownBlock& block) {
    QWidget* existing = i < m_items.size() ? m_items[i] : nullptr;
    const bool isBullets = block.kind == MarkdownBlock::Kind::bullets;
    if (existing && existing->property("markdownBullets").toBool() != isBullets) {
        m_listHeights.remove(existing);
        delete existing;
        existing = nullptr;
    }
    if (!isBullets) {
        auto* run = static_cast<MarkdownTextRun*>(existing);
        if (!run) {
            run = new MarkdownTextRun(m_opener, pageFor(i));
            // Given the column's width before its text, a new block is
            // laid out once, at that width, and shown at the size it
            // is then placed at rather than first at its unwrapped size.
            if (width() > 0)
                run->resize(width(), 0);
            // A block that changes by itself (a new colour scheme or
            // font) is measured and placed again from where it is.
            run->setOnResize([this, i] {
                if (m_rebuilding || keepsItsSize(i))
                    return;
                blocksChanged(i);
                placeBlocks();
                sizeChanged();
            });
            if (i < m_items.size())
                m_items[i] = run;
            else
                m_items.append(run);
        }
        run->setOpener(m_opener);
        run->setContent(block.items.value(0));
        run->show();
        return run;
    }
    QWidget* list = existing;
    if (!list) {
        list = new QWidget(pageFor(i));
        list->setProperty("markdownBullets", true);
        auto* rows = new QVBoxLayout(list);
        rows->setContentsMargins(0, 0, 0, 0);
        rows->setSpacing(3);
        if (i < m_items.size())
            m_items[i] = list;
        else
            m_items.append(list);
    }
    auto* rows = static_cast<QVBoxLayout*>(list->layout());
    while (rows->count() > block.items.size()) {
        QLayoutItem* item = rows->takeAt(rows->count() - 1);
        delete item->widget();
        delete item;
    }
    for (qsizetype row = 0; row < block.items.size(); ++row) {
        MarkdownTextRun* text = nullptr;
        QWidget* line = nullptr;
        if (row < rows->count()) {
            line = rows->itemAt(int(row))->widget();
            text = dynamic_cast<MarkdownTextRun*>(
                list->findChild<QWidget*>(QStringLiteral("item%1").arg(row)));
        } else {
            line = new QWidget(list);
            auto* columns = new QHBoxLayout(line);
            columns->setContentsMargins(0, 0, 0, 0);
            columns->setSpacing(6);
            auto* glyph = new BulletGlyph(line);
            glyph->setObjectName(QStringLiteral("bullet"));
            glyph->setFixedSize(glyph->sizeHint());
            text = new MarkdownTextRun(m_opener, line);
            text->setObjectName(QStringLiteral("item%1").arg(row));
            columns->addWidget(glyph, 0, Qt::AlignTop);
            columns->addWidget(text, 1);
            rows->addWidget(line);
        }
        text->setOpener(m_opener);
        text->setContent(block.items[row]);
        // The list is measured now, through rows that know their new
        // heights.
        line->updateGeometry();
    }
    list->show();
    m_listHeights.insert(list, -1);
    return list;
}

QWidget* MarkdownText::pageFor(qsizetype index) {
    const qsizetype page = index / blocksPerPage;
    while (m_pages.size() <= page) {
        auto* added = new QWidget(this);
        // A list's rows ask its page for room when they change.
        added->installEventFilter(this);
        added->show();
        m_pages.append(added);
    }
    return m_pages[page];
}

const QList<int>& MarkdownText::bottomsAt(int width) const {
    auto found = m_bottoms.find(width);
    if (found == m_bottoms.end()) {
        // Layouts ask at a few widths; one that was resized many times
        // keeps only the latest.
        if (m_bottoms.size() >= 8)
            m_bottoms.clear();

        found = m_bottoms.insert(width, {});
    }
    QList<int>& bottoms = *found;
    for (qsizetype i = bottoms.size(); i < m_items.size(); ++i) {
        const int top = i > 0 ? bottoms[i - 1] : 0;
        bottoms.append(top + std::max(0, QWidgetItem(itemAt(i)).heightForWidth(width)) +
                       blockSpacing);
    }
    return bottoms;
}

const QList<MarkdownText::Hint>& MarkdownText::hints() const {
    for (qsizetype i = m_hints.size(); i < m_items.size(); ++i) {
        const QWidgetItem item(itemAt(i));
        const QSize hint = item.sizeHint();
        const Hint before = i > 0 ? m_hints[i - 1] : Hint{-blockSpacing, 0, 0};
        m_hints.append({before.height + blockSpacing + hint.height(),
                        std::max(before.width, hint.width()),
                        std::max(before.minimumWidth, item.minimumSize().width())});
    }
    return m_hints;
}

void MarkdownText::blocksChanged(qsizetype from) {
    for (QList<int>& bottoms : m_bottoms)
        if (bottoms.size() > from)
            bottoms.resize(from);
    if (m_hints.size() > from)
        m_hints.resize(from);
    m_placed = std::min(m_placed, from);
}

void MarkdownText::placeBlocks() {
    const int w = width();
    if (w <= 0)
        return;
    if (w != m_placedWidth) {
        m_placedWidth = w;
        m_placed = 0;
    }
    if (m_placed >= m_items.size())
        return;
    const QList<int> bottoms = bottomsAt(w);
    const auto topOf = [&bottoms](qsizetype index) { return index > 0 ? bottoms[index - 1] : 0; };
    for (qsizetype i = m_placed; i < m_items.size(); ++i)
        placeItem(i, w, bottoms);
    for (qsizetype page = m_placed / blocksPerPage; page < m_pages.size(); ++page) {
        const qsizetype first = page * blocksPerPage;
        const qsizetype last = std::min(first + blocksPerPage, m_items.size()) - 1;
        m_pages[page]->setGeometry(0, topOf(first), w, bottoms[last] - blockSpacing - topOf(first));
    }
    m_placed = m_items.size();
}

void MarkdownText::placeItem(qsizetype index, int width, const QList<int>& bottoms) {
    QWidget* item = m_items[index];
    if (!item)
        return;
    const auto topOf = [&bottoms](qsizetype i) { return i > 0 ? bottoms[i - 1] : 0; };
    const int top = topOf(index);
    const int height = bottoms[index] - top - blockSpacing;
    const int pageTop = topOf(index - index % blocksPerPage);
    QWidgetItem(item).setGeometry(QRect(0, top - pageTop, width, height));
    if (const auto list = m_listHeights.find(item); list != m_listHeights.end())
        *list = height;
}

QWidget* MarkdownText::itemAt(qsizetype index) const {
    if (m_items[index] || index >= m_blocks.size())
        return m_items[index];
    // Measured again (at a new width or in a new font): built again from
    // its parse, placed with the others, and let go once out of sight.
    auto* self = const_cast<MarkdownText*>(this);
    const bool rebuilding = std::exchange(self->m_rebuilding, true);
    self->buildItem(index, m_blocks[index]);
    self->m_rebuilding = rebuilding;
    self->m_placed = std::min(m_placed, index);
    self->scheduleLiveCheck();
    return m_items[index];
}

bool MarkdownText::keepsItsSize(qsizetype index) const {
    const auto bottoms = m_bottoms.constFind(m_placedWidth);
    if (m_placedWidth <= 0 || bottoms == m_bottoms.cend() || bottoms->size() <= index ||
        m_hints.size() <= index || !m_items[index])
        return false;
    const QWidgetItem item(m_items[index]);
    const int top = index > 0 ? (*bottoms)[index - 1] : 0;
    const int hintTop = index > 0 ? m_hints[index - 1].height + blockSpacing : 0;
    const QSize hint = item.sizeHint();
    return item.heightForWidth(m_placedWidth) == (*bottoms)[index] - top - blockSpacing &&
           hint.height() == m_hints[index].height - hintTop &&
           hint.width() <= m_hints[index].width &&
           item.minimumSize().width() <= m_hints[index].minimumWidth;
}

qsizetype MarkdownText::builtBlockCount() const {
    return std::count_if(m_items.cbegin(), m_items.cend(),
                         [](const QWidget* item) { return item != nullptr; });
}

void MarkdownText::scheduleLiveCheck() {
    if (m_liveCheckScheduled)
        return;
    m_liveCheckScheduled = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_liveCheckScheduled = false;
            updateLiveBlocks();
        },
        Qt::QueuedConnection);
}

void MarkdownText::updateLiveBlocks() {
    if (!isVisible() || m_placedWidth <= 0 || m_rebuilding || m_placedWidth != width())
        return;
    // Only finished blocks, whose parse is kept, are let go.
    const qsizetype finished = std::min(m_blocks.size(), m_items.size());
    if (finished == 0)
        return;
    const int w = m_placedWidth;
    const QList<int> bottoms = bottomsAt(w);
    const QRect visible = visibleRegion().boundingRect();
    const int liveMargin = std::max(minimumLiveMargin, window()->height());
    const int keepMargin = liveMargin * 3 / 2;
    const auto near = [&](qsizetype i, int margin) {
        if (visible.isEmpty())
            return false;
        const int top = i > 0 ? bottoms[i - 1] : 0;
        const int bottom = bottoms[i] - blockSpacing;
        return bottom >= visible.top() - margin && top <= visible.bottom() + margin;
    };
    for (qsizetype i = 0; i < finished; ++i) {
        if (!m_items[i] && near(i, liveMargin)) {
            m_rebuilding = true;
            buildItem(i, m_blocks[i]);
            m_rebuilding = false;
            placeItem(i, w, bottoms);
        } else if (m_items[i] && !near(i, keepMargin)) {
            QWidget* gone = std::exchange(m_items[i], nullptr);
            m_listHeights.remove(gone);
            delete gone;
        }
    }
}

void MarkdownText::paintEvent(QPaintEvent*) {
    // What is shown changed or moved: the blocks near it get their widgets.
    scheduleLiveCheck();
}

int MarkdownText::heightForWidth(int width) const {
    const QList<int>& bottoms = bottomsAt(width);
    return bottoms.isEmpty() ? 0 : bottoms.last() - blockSpacing;
}

QSize MarkdownText::sizeHint() const {
    const QList<Hint>& all = hints();
    return all.isEmpty() ? QSize(0, 0) : QSize(all.last().width, all.last().height);
}

QSize MarkdownText::minimumSizeHint() const {
    const QList<Hint>& all = hints();
    return {all.isEmpty() ? 0 : all.last().minimumWidth, heightForWidth(width() > 0 ? width() : 1)};
}

bool MarkdownText::event(QEvent* event) {
    // A bullet list lays its rows out by itself and then asks here for
    // room: the blocks from the first list whose height changed are
    // placed again.
    if (event->type() == QEvent::LayoutRequest && m_placedWidth > 0) {
        placeChangedLists();
        return true;
    }
    return QWidget::event(event);
}

bool MarkdownText::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::LayoutRequest && m_placedWidth > 0 &&
        m_pages.contains(static_cast<QWidget*>(watched))) {
        placeChangedLists();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void MarkdownText::placeChangedLists() {
    qsizetype changed = m_items.size();
    for (auto list = m_listHeights.cbegin(); list != m_listHeights.cend(); ++list) {
        // A list built again to be measured is placed with the blocks
        // after it, by placeBlocks() below.
        if (list.value() >= 0 &&
            QWidgetItem(list.key()).heightForWidth(m_placedWidth) != list.value())
            changed = std::min(changed, m_items.indexOf(list.key()));
    }
    if (changed < m_items.size()) {
        blocksChanged(changed);
        placeBlocks();
        sizeChanged();
    } else {
        placeBlocks();
    }
}

void MarkdownText::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (event->oldSize().width() != width()) {
        // The blocks' hints include their heights at their width.
        m_hints.clear();
        placeBlocks();
    }
}

void MarkdownText::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        m_bottoms.clear();
        m_hints.clear();
        m_placed = 0;
        placeBlocks();
        updateGeometry();
    }
    QWidget::changeEvent(event);
}

MarkdownBlocks MarkdownText::cachedBlocks(const QString& text) {
    if (auto hit = blockCache().object(text))
        return *hit;
    auto blocks = std::make_shared<const QList<MarkdownBlock>>(parseBlocks(text));
    blockCache().insert(text, blocks, text.size());
    return blocks;
}

quint64 MarkdownText::documentBuildCount() {
    return documentBuilds;
}

int MarkdownText::cachedTexts() {
    return blockCache().count();
}

qint64 MarkdownText::cachedCharacters() {
    return blockCache().totalCost();
}

QList<MarkdownBlock> MarkdownText::parseBlocks(const QString& text) {
    QList<MarkdownBlock> result;
    for (const BlockPiece& piece : splitBlocks(text, 0))
        parseBlock(text.mid(piece.start, piece.length), result);
    return result;
}

namespace {

// Runs the parser over `parse`; false when the text is to be shown plain.
bool runInlineParser(InlineParse& parse) {
    MD_PARSER parser{};
    parser.abi_version = 0;
    parser.flags = MD_FLAG_STRIKETHROUGH | MD_FLAG_NOHTML;
    parser.enter_block = enterBlock;
    parser.leave_block = leaveBlock;
    parser.enter_span = enterSpan;
    parser.leave_span = leaveSpan;
    parser.text = onText;
    const int failed =
        md_parse(parse.source.constData(), MD_SIZE(parse.source.size()), &parser, &parse);
    return failed == 0 && !parse.unexpectedBlock && parse.paragraphs == 1;
}

// Whitespace as the parser reads it around delimiters: ASCII whitespace and
// the space separators.
bool isDelimiterSpace(QChar c) {
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f' || c == u'\v' ||
           c.category() == QChar::Separator_Space;
}

// Whether the delimiter character at `at`, which the parser left as text,
// might still open a span that text added after `text` closes. Code spans,
// links and autolinks may always; an emphasis or strikethrough run only
// when it is followed by something other than whitespace, and an
// underscore run between two letters or digits never.
bool mayOpenLater(QStringView text, qsizetype at) {
    const QChar c = text.at(at);
    if (c != u'*' && c != u'_' && c != u'~')
        return true;
    qsizetype begin = at;
    qsizetype end = at + 1;
    while (begin > 0 && text.at(begin - 1) == c)
        --begin;
    while (end < text.size() && text.at(end) == c)
        ++end;
    const QChar after = end < text.size() ? text.at(end) : QChar(u' ');
    if (isDelimiterSpace(after))
        return false;
    if (c != u'_')
        return true;
    const QChar before = begin > 0 ? text.at(begin - 1) : QChar(u' ');
    return !(before.isLetterOrNumber() && after.isLetterOrNumber());
}

// The parse of `text`, which ends in a space, and the first place where a
// delimiter was left as text that might open a span with text added after
// it: none when no later text can change the parse.
MarkdownInline parseInlineSettling(const QString& text, std::optional<qsizetype>* open) {
    *open = std::nullopt;
    const MarkdownInline plain{text, {}};
    if (text.isEmpty() || isPlainInline(text))
        return plain;
    InlineParse parse(text);
    parse.trackLiterals = true;
    if (!runInlineParser(parse)) {
        *open = 0;
        return plain;
    }
    std::sort(parse.literalBytes.begin(), parse.literalBytes.end());
    for (const qsizetype at : parse.literalPositions()) {
        if (at < text.size() && mayOpenLater(text, at)) {
            *open = at;
            break;
        }
    }
    return parse.result;
}

void appendInline(MarkdownInline& to, const MarkdownInline& more) {
    const int offset = int(to.text.size());
    to.text += more.text;
    to.runs.reserve(to.runs.size() + more.runs.size());
    for (QTextLayout::FormatRange run : more.runs) {
        run.start += offset;
        to.runs.append(run);
    }
}

} // namespace

MarkdownInline MarkdownText::parseInline(const QString& text) {
    const MarkdownInline plain{text, {}};
    if (text.isEmpty() || isPlainInline(text))
        return plain;
    InlineParse parse(text);
    return runInlineParser(parse) ? parse.result : plain;
}

MarkdownInline MarkdownGrowingInline::parse(const QString& paragraph) {
    if (m_settledAt > paragraph.size())
        reset();
    if (paragraph.size() - m_settledAt >= settleAfter &&
        paragraph.size() - m_triedAt >= settleAfter / 2) {
        m_triedAt = paragraph.size();
        settleUpTo(paragraph, paragraph.lastIndexOf(u' ') + 1);
    }
    const QString tail = paragraph.mid(m_settledAt);
    const MarkdownInline parsedTail = MarkdownText::parseInline(tail);
    if (!m_settledPlain) {
        MarkdownInline result = m_settled;
        appendInline(result, parsedTail);
        return result;
    }
    // A plain paragraph is its own parse, shared rather than copied.
    if (parsedTail.runs.isEmpty() && parsedTail.text == tail)
        return {paragraph, {}};
    MarkdownInline result{paragraph.left(m_settledAt), {}};
    appendInline(result, parsedTail);
    return result;
}

// A piece that ends in a space and leaves no delimiter open is parsed the
// same whatever follows it: a span that starts in it ends in it, and a
// delimiter that follows it sees only whitespace before. Such a piece is
// kept and never parsed again. When a delimiter stays open, the piece up to
// the last space before it is tried instead.
void MarkdownGrowingInline::settleUpTo(const QString& paragraph, qsizetype cut) {
    for (int attempt = 0; attempt < 2 && cut > m_settledAt; ++attempt) {
        const QString piece = paragraph.mid(m_settledAt, cut - m_settledAt);
        std::optional<qsizetype> open;
        const MarkdownInline parsed = parseInlineSettling(piece, &open);
        if (!open) {
            // While all of it is plain, the kept part is the paragraph's
            // own start, and its text is not kept twice.
            if (m_settledPlain && (!parsed.runs.isEmpty() || parsed.text != piece)) {
                m_settled = {paragraph.left(m_settledAt), {}};
                m_settledPlain = false;
            }
            if (!m_settledPlain)
                appendInline(m_settled, parsed);
            m_settledAt = cut;
            return;
        }
        if (*open <= 0)
            return;
        cut = m_settledAt + piece.lastIndexOf(u' ', *open - 1) + 1;
    }
}

void MarkdownGrowingInline::reset() {
    m_settled = {};
    m_settledPlain = true;
    m_settledAt = 0;
    m_triedAt = 0;
}

bool MarkdownText::opensLink(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == u"http" || scheme == u"https") && !hasUserInfo(url);
}
