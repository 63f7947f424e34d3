#pragma once

#include "chat/views/MarkdownParser.h"

#include <QString>

// The inline parse of a paragraph that grows at its end (the last paragraph
// of a streamed answer), the same as MarkdownParser::parseInline() of the
// whole paragraph at every step. Once the paragraph has grown a little, the
// part of it that no later text can change is parsed one last time and
// kept, so each step parses only what follows that part.
class MarkdownGrowingInline {
public:
    // `paragraph` starts with the paragraph given last time; after reset()
    // any paragraph may be given.
    MarkdownInline parse(const QString& paragraph);
    void reset();
    // The characters at the start of the paragraph whose parse is kept.
    qsizetype settledCharacters() const { return m_settledAt; }

    // How far past the kept part the paragraph grows before more of it is
    // kept.
    static constexpr qsizetype settleAfter = 256;

private:
    void settleUpTo(const QString& paragraph, qsizetype cut);

    // The kept part's parse; while that part holds no markup, only its
    // length is kept (its parse is its own text).
    MarkdownInline m_settled;
    bool m_settledPlain = true;
    qsizetype m_settledAt = 0;
    qsizetype m_triedAt = 0;
};
