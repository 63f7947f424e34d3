#include "chat/views/MarkdownKeptBlock.h"

#include "chat/views/MarkdownParser.h"

#include <gtest/gtest.h>

// A finished block kept while its widget is let go comes back as it was
// parsed, whatever characters its text holds: one-byte text and text that
// needs two bytes a character (or is not even valid UTF-16) alike.
TEST(MarkdownKeptBlockTest, AKeptBlockComesBackAsParsed) {
    const QList<QString> texts = {
        u"Two **eggs** on _toast_ with `spinach`, about [350 kcal](https://example.com/eggs)"_qs,
        u"caf\u00E9 cr\u00E8me \u00FCber \u00A0no-break\u00A0 and \u00FF"_qs,
        u"Breakfast \U0001F600 with **\u7C73\u996D** and ~~\u0101~~ none"_qs,
        u"- **Oats** with *berries*\n- `Coffee` \u2014 5 kcal\n- plain item"_qs,
        u"a lone half "_qs + QChar(0xD800) + u" of a pair"_qs,
        u"line one\r\nline two\rthree"_qs,
        u""_qs};
    for (const QString& text : texts) {
        for (const MarkdownBlock& block : MarkdownParser::parseBlocks(text + u"\n\n"_qs))
            EXPECT_EQ(MarkdownKeptBlock(block).block(), block) << text.toStdString();
    }
    const MarkdownBlock empty{MarkdownBlock::Kind::bullets, {MarkdownInline{}}};
    EXPECT_EQ(MarkdownKeptBlock(empty).block(), empty);
}
