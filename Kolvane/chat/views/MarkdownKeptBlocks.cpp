#include "chat/views/MarkdownKeptBlock.h"

#include <algorithm>

MarkdownKeptBlock::MarkdownKeptBlock(const MarkdownBlock& block)
    : m_kind(block.kind) {
    m_items.reserve(block.items.size());
    for (const MarkdownInline& item : block.items) {
        const bool latin1 = std::all_of(item.text.cbegin(), item.text.cend(),
                                        [](QChar c) { return c.unicode() <= 0xFF; });
        if (latin1)
            m_items.append({item.text.toLatin1(), {}, item.runs});
        else
            m_items.append({{}, item.text, item.runs});
    }
}

MarkdownBlock MarkdownKeptBlock::block() const {
    MarkdownBlock block{m_kind, {}};
    block.items.reserve(m_items.size());
    for (const Item& item : m_items)
        block.items.append(
            {item.text.isNull() ? QString::fromLatin1(item.latin1) : item.text, item.runs});
    return block;
}
