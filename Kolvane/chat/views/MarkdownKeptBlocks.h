#pragma once

#include "chat/views/MarkdownParser.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QTextLayout>

// A finished block's parse as a long answer keeps it for when its widget,
// let go out of sight, is built again: an item's text that Latin-1 holds is
// kept in it, one byte a character, so the parse of an answer costs half
// of what its text does in the chat store.
class MarkdownKeptBlock {
public:
    explicit MarkdownKeptBlock(const MarkdownBlock& block);

    // The block as it was parsed.
    MarkdownBlock block() const;

private:
    struct Item {
        // The text in Latin-1, or, when it does not fit, as it came.
        QByteArray latin1;
        QString text;
        QList<QTextLayout::FormatRange> runs;
    };
    MarkdownBlock::Kind m_kind;
    QList<Item> m_items;
};
