#include "chat/views/MarkdownKeptBlocks.h"

#include "chat/RoomToGrow.h"

#include <QString>

#include <algorithm>
#include <cstring>

namespace {

// How far back a run's format is looked for among the formats kept: the
// formats of emphasis and code come back within a few runs, a link's is
// mostly its own.
constexpr qsizetype recentFormats = 8;

} // namespace

qint32 MarkdownKeptBlocks::formatIndex(const QTextCharFormat& format) {
    const qsizetype oldest = std::max<qsizetype>(0, m_formats.size() - recentFormats);
    for (qsizetype i = m_formats.size() - 1; i >= oldest; --i)
        if (m_formats[i] == format)
            return qint32(i);
    makeRoomToGrow(m_formats, 1);
    m_formats.append(format);
    return qint32(m_formats.size() - 1);
}

void MarkdownKeptBlocks::append(const MarkdownBlock& block) {
    makeRoomToGrow(m_items, block.items.size());
    for (const MarkdownInline& item : block.items) {
        const bool latin1 = std::all_of(item.text.cbegin(), item.text.cend(),
                                        [](QChar c) { return c.unicode() <= 0xFF; });
        const qsizetype bytes = latin1 ? item.text.size() : item.text.size() * 2;
        makeRoomToGrow(m_text, bytes);
        if (latin1)
            m_text.append(item.text.toLatin1());
        else
            m_text.append(reinterpret_cast<const char*>(item.text.constData()), bytes);
        makeRoomToGrow(m_runs, item.runs.size());
        for (const QTextLayout::FormatRange& run : item.runs)
            m_runs.append({run.start, run.length, formatIndex(run.format)});
        m_items.append({m_text.size(), qint32(m_runs.size()), latin1});
    }
    makeRoomToGrow(m_blocks, 1);
    m_blocks.append({m_items.size(), block.kind});
}

void MarkdownKeptBlocks::truncate(qsizetype count) {
    if (count <= 0) {
        *this = {};
        return;
    }
    if (count >= m_blocks.size())
        return;
    m_blocks.resize(count);
    m_items.resize(m_blocks.last().itemsEnd);
    m_text.truncate(m_items.isEmpty() ? 0 : m_items.last().textEnd);
    m_runs.resize(m_items.isEmpty() ? 0 : m_items.last().runsEnd);
    // The formats of the runs let go stay: a block built again from here
    // on finds them among the recent ones.
}

MarkdownBlock MarkdownKeptBlocks::at(qsizetype index) const {
    const Block& kept = m_blocks[index];
    const qsizetype firstItem = index > 0 ? m_blocks[index - 1].itemsEnd : 0;
    MarkdownBlock block{kept.kind, {}};
    block.items.reserve(kept.itemsEnd - firstItem);
    for (qsizetype i = firstItem; i < kept.itemsEnd; ++i) {
        const Item& item = m_items[i];
        const qsizetype textStart = i > 0 ? m_items[i - 1].textEnd : 0;
        const qint32 runsStart = i > 0 ? m_items[i - 1].runsEnd : 0;
        const char* bytes = m_text.constData() + textStart;
        const qsizetype size = item.textEnd - textStart;
        QString text;
        if (item.latin1) {
            text = QString::fromLatin1(bytes, size);
        } else {
            // Copied, not cast: the buffer holds two-byte characters at any
            // offset.
            text = QString(size / 2, Qt::Uninitialized);
            std::memcpy(text.data(), bytes, size);
        }
        QList<QTextLayout::FormatRange> runs;
        runs.reserve(item.runsEnd - runsStart);
        for (qint32 r = runsStart; r < item.runsEnd; ++r)
            runs.append({m_runs[r].start, m_runs[r].length, m_formats[m_runs[r].format]});
        block.items.append({text, runs});
    }
    return block;
}
