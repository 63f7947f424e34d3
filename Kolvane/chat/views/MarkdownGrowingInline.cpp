#include "chat/views/MarkdownGrowingInline.h"

#include "chat/views/MarkdownParser.h"

namespace {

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

MarkdownInline MarkdownGrowingInline::parse(const QString& paragraph) {
    if (m_settledAt > paragraph.size())
        reset();
    if (paragraph.size() - m_settledAt >= settleAfter &&
        paragraph.size() - m_triedAt >= settleAfter / 2) {
        m_triedAt = paragraph.size();
        settleUpTo(paragraph, paragraph.lastIndexOf(u' ') + 1);
    }
    const QString tail = paragraph.mid(m_settledAt);
    const MarkdownInline parsedTail = MarkdownParser::parseInline(tail);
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
        const MarkdownInline parsed = MarkdownParser::parseInlineSettling(piece, &open);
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
