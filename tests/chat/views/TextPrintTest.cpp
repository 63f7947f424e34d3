#include "chat/views/TextPrint.h"

#include <gtest/gtest.h>

namespace {

// A text of `size` characters that differs from every other such text of
// another size or seed.
QString textOf(qsizetype size, char16_t seed = u'a') {
    QString text;
    for (qsizetype i = 0; i < size; ++i)
        text.append(QChar(char16_t(seed + i % 23)));
    return text;
}

} // namespace

// A print matches its own text, and a longer text only when it starts with
// the printed one: a change anywhere in the printed part (in the blocks
// read as words or among the characters after them) is seen, and the print
// of the grown text made on the way is that text's own.
TEST(TextPrintTest, ATextGrowsIntoALongerOneOnlyFromItsWholeSelf) {
    for (const qsizetype size : {0, 1, 15, 16, 17, 31, 32, 33, 100, 4099}) {
        SCOPED_TRACE(size);
        const QString text = textOf(size);
        const TextPrint print(text);
        EXPECT_EQ(print.size(), size);
        EXPECT_TRUE(print.matches(text));
        EXPECT_FALSE(print.isGrownInto(text));

        for (const qsizetype more : {1, 3, 16, 40}) {
            const QString grown = text + textOf(more, u'K');
            TextPrint whole;
            ASSERT_TRUE(print.isGrownInto(grown, &whole)) << more;
            EXPECT_TRUE(whole.matches(grown));
            EXPECT_EQ(whole.size(), grown.size());
            EXPECT_TRUE(TextPrint(grown).matches(grown));
            EXPECT_FALSE(whole.matches(text));
        }
        for (qsizetype at = 0; at < size; at += std::max<qsizetype>(1, size / 7)) {
            QString changed = text + u"more"_qs;
            changed[at] = QChar(u'#');
            EXPECT_FALSE(print.isGrownInto(changed)) << at;
            QString same = text;
            same[at] = QChar(u'#');
            EXPECT_FALSE(print.matches(same)) << at;
        }
        if (size > 0) {
            EXPECT_FALSE(print.matches(text.chopped(1)));
        }
    }
}
