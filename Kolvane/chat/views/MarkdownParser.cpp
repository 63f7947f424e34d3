#include "chat/views/MarkdownParser.h"

#include "platform/ObjectCache.h"

#include <QHash>
#include <QStringList>
#include <QTextCharFormat>

#include <algorithm>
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

ObjectCache<QString, MarkdownBlocks>& blockCache() {
    static ObjectCache<QString, MarkdownBlocks> cache(MarkdownParser::cacheLimit,
                                                      MarkdownParser::cacheCharacters);
    return cache;
}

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

} // namespace

QList<MarkdownParser::Piece> MarkdownParser::splitBlocks(const QString& text, qsizetype from,
                                                         qsizetype scanFrom) {
    QList<Piece> pieces;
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

// Whether every line of `block` with more than horizontal space is an item
// line, and there is one: the block is a bullet list. Reads the block in
// place, and a line that starts with neither marker ends the search at its
// first character, so a long paragraph is not read to its end to find out.
bool MarkdownParser::isListBlock(QStringView block) {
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

void MarkdownParser::appendBlock(const QString& block, QList<MarkdownBlock>& result) {
    if (block.isEmpty())
        return;
    if (!isListBlock(block)) {
        result.append({MarkdownBlock::Kind::paragraph, {parseInline(block)}});
        return;
    }
    MarkdownBlock list{MarkdownBlock::Kind::bullets, {}};
    for (const QString& line : splitLines(block)) {
        const QString item = trimHorizontal(line);
        if (!item.isEmpty())
            list.items.append(parseInline(item.size() >= 2 ? item.mid(2) : item));
    }
    result.append(list);
}

QList<MarkdownBlock> MarkdownParser::parseBlocks(const QString& text) {
    QList<MarkdownBlock> result;
    for (const Piece& piece : splitBlocks(text, 0))
        appendBlock(text.mid(piece.start, piece.length), result);
    return result;
}

MarkdownInline MarkdownParser::parseInline(const QString& text) {
    const MarkdownInline plain{text, {}};
    if (text.isEmpty() || isPlainInline(text))
        return plain;
    InlineParse parse(text);
    return runInlineParser(parse) ? parse.result : plain;
}

MarkdownInline MarkdownParser::parseInlineSettling(const QString& text,
                                                   std::optional<qsizetype>* open) {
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

MarkdownBlocks MarkdownParser::cachedBlocks(const QString& text) {
    if (auto hit = blockCache().object(text))
        return *hit;
    auto blocks = std::make_shared<const QList<MarkdownBlock>>(parseBlocks(text));
    blockCache().insert(text, blocks, text.size());
    return blocks;
}

int MarkdownParser::cachedTexts() {
    return blockCache().count();
}

qint64 MarkdownParser::cachedCharacters() {
    return blockCache().totalCost();
}
