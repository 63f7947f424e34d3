#include "chat/views/MarkdownKeptBlocks.h"

#include "chat/views/MarkdownParser.h"

#include <gtest/gtest.h>

// Finished blocks kept while their widgets are let go come back as they were
// parsed, whatever characters their texts hold: one-byte text and text that
// needs two bytes a character (or is not even valid UTF-16) alike, side by
// side in one answer.
TEST(MarkdownKeptBlocksTest, KeptBlocksComeBackAsParsed) {
    const QList<QString> texts = {
        u"Two **eggs** on _toast_ with `spinach`, about [350 kcal](https://example.com/eggs)"_qs,
        u"caf\u00E9 cr\u00E8me \u00FCber \u00A0no-break\u00A0 and \u00FF"_qs,
        u"Breakfast \U0001F600 with **\u7C73\u996D** and ~~\u0101~~ none"_qs,
        u"- **Oats** with *berries*\n- `Coffee` \u2014 5 kcal\n- plain item"_qs,
        u"a lone half "_qs + QChar(0xD800) + u" of a pair"_qs,
        u"line one\r\nline two\rthree"_qs,
        u"- odd \u00E9\n- even \u2014 one\n- x"_qs,
        u""_qs};
    QList<MarkdownBlock> blocks;
    for (const QString& text : texts)
        blocks.append(MarkdownParser::parseBlocks(text + u"\n\n"_qs));
    blocks.append({MarkdownBlock::Kind::bullets, {MarkdownInline{}}});
    MarkdownKeptBlocks kept;
    for (const MarkdownBlock& block : blocks)
        kept.append(block);
    ASSERT_EQ(kept.size(), blocks.size());
    for (qsizetype i = 0; i < blocks.size(); ++i)
        EXPECT_EQ(kept.at(i), blocks[i]) << i;

    // Cut back and grown again, as a text replaced from a block on is.
    kept.truncate(3);
    kept.append(blocks[5]);
    ASSERT_EQ(kept.size(), 4);
    EXPECT_EQ(kept.at(2), blocks[2]);
    EXPECT_EQ(kept.at(3), blocks[5]);
    kept.truncate(0);
    EXPECT_EQ(kept.size(), 0);
    kept.append(blocks[1]);
    EXPECT_EQ(kept.at(0), blocks[1]);
}
