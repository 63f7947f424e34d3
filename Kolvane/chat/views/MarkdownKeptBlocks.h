#pragma once

#include "chat/views/MarkdownParser.h"

#include <QByteArray>
#include <QList>
#include <QTextFormat>
#include <QTextLayout>

// The parse of a long answer's finished blocks, as it keeps them for when a
// block's widget, let go out of sight, is built again. Every item's text is
// kept in one buffer, in Latin-1 (one byte a character) when it fits and as
// it came when it does not, and every run in one list, its format shared
// with the runs near it that have the same: a paragraph costs about its
// characters in bytes, with no allocation of its own.
class MarkdownKeptBlocks {
public:
    qsizetype size() const { return m_blocks.size(); }
    void append(const MarkdownBlock& block);
    // Keeps the first `count` blocks.
    void truncate(qsizetype count);
    // Block `index` as it was parsed.
    MarkdownBlock at(qsizetype index) const;

private:
    struct Item {
        // Where the item's text and runs end in the buffers.
        qsizetype textEnd = 0;
        qint32 runsEnd = 0;
        bool latin1 = true;
    };
    struct Block {
        qsizetype itemsEnd = 0;
        MarkdownBlock::Kind kind = MarkdownBlock::Kind::paragraph;
    };
    struct Run {
        qint32 start = 0;
        qint32 length = 0;
        // The index of its format in `m_formats`.
        qint32 format = 0;
    };
    qint32 formatIndex(const QTextCharFormat& format);

    QByteArray m_text;
    QList<Run> m_runs;
    QList<QTextCharFormat> m_formats;
    QList<Item> m_items;
    QList<Block> m_blocks;
};
