/*
 * Checks how a quoted text is shortened and how reply data is written, read and compared.
 * Shortening turns line breaks into spaces, trims, and cuts after 160 user-perceived characters,
 * going back to the last space when there is one; an ellipsis marks a cut. For long texts the
 * result is compared with a plain reference that works on the whole text. The rest covers the JSON
 * form, with its optional partIndex and label, and equality and hashing.
 */
#include "chat/ReplyToData.h"

#include "net/JsonWriter.h"

#include <QJsonDocument>
#include <QSet>
#include <QTextBoundaryFinder>

#include <gtest/gtest.h>

namespace {

const QString ellipsis = QString(QChar(0x2026));

ReplyToData parse(const QByteArray& json) {
    return JsonReader::parse(json).read<ReplyToData>();
}

// The finder starts at 0 and returns -1 past the last boundary, so each step that succeeds stands
// for one user-perceived character, and empty text gives 0.
qsizetype graphemeCount(const QString& text) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}
} // namespace

TEST(ReplyToDataTest, TruncatedQuoteShortensAtTheLastSpaceWithinTheLimit) {
    const QString a160(160, u'a');
    const QString noSpaces300(300, u'b');
    // 300 characters with the only space at index 10, so the quote goes back to the ten characters
    // before it, however short.
    const QString spaceAt10 = QString(10, u'c') + u' ' + QString(289, u'd');
    // Each word with its space is 11 characters: 14 of them take 154, and the cut at 160 falls six
    // characters into the 15th.
    const QString words = QStringLiteral("abcdefghij ").repeated(20); // 220 characters
    struct Case {
        QString input;
        QString expected;
    };
    // Exactly 160 characters pass unchanged and the 161st brings the ellipsis, which is not
    // counted in the limit. Each line break character becomes its own space, so a carriage return
    // with a line feed leaves two.
    const Case cases[] = {
        {a160, a160},
        {a160 + u'a', a160 + ellipsis},
        {noSpaces300, QString(160, u'b') + ellipsis},
        {spaceAt10, QString(10, u'c') + ellipsis},
        // The limit cuts the 15th word; the quote ends with the 14th.
        {words,
         QStringLiteral("abcdefghij ").repeated(13) + QStringLiteral("abcdefghij") + ellipsis},
        {QStringLiteral("first\nsecond"), QStringLiteral("first second")},
        {QStringLiteral("first\r\nsecond"), QStringLiteral("first  second")},
        {QStringLiteral("one\rtwo"), QStringLiteral("one two")},
        {QStringLiteral(" \t short \t\n"), QStringLiteral("short")},
        // A no-break space is a space separator and is trimmed too.
        {QStringLiteral("\u00a0quoted\u00a0"), QStringLiteral("quoted")},
        {QString(), QString()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReplyToData::truncatedQuote(c.input), c.expected) << c.input.toStdString();
}

TEST(ReplyToDataTest, TruncatedQuoteCountsUserPerceivedCharacters) {
    // A family emoji is seven code points and eleven UTF-16 units; an "e" with
    // a combining acute accent is two code points.
    const QString family = QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D"
                                          "\U0001F466");
    const QString decomposedE = QStringLiteral("e\u0301");

    // 160 families are 1,760 UTF-16 units, so a limit on units would shorten this text.
    const QString families160 = family.repeated(160);
    EXPECT_EQ(ReplyToData::truncatedQuote(families160), families160);

    const QString accents161 = decomposedE.repeated(161);
    // There is no space to go back to, so the cut is made after 160 whole characters and no accent
    // is separated from its letter.
    const QString shortened = ReplyToData::truncatedQuote(accents161);
    EXPECT_EQ(shortened, decomposedE.repeated(160) + ellipsis);
    EXPECT_EQ(graphemeCount(shortened), 161);
}

// A long text is quoted from its start alone: the quote is the one the
// whole text flattened, trimmed and cut gives, also when the space before it
// or one user-perceived character is longer than the part first looked at.
TEST(ReplyToDataTest, LongTextsQuoteAsTheWholeText) {
    const auto trim = [](const QString& text) {
        const auto space = [](QChar c) {
            return c == u'\t' || c.category() == QChar::Separator_Space;
        };
        qsizetype start = 0;
        qsizetype end = text.size();
        while (start < end && space(text.at(start)))
            ++start;
        while (end > start && space(text.at(end - 1)))
            --end;
        return text.mid(start, end - start);
    };
    const auto wholeQuote = [&](const QString& text) {
        QString flat = text;
        flat.replace(u'\n', u' ').replace(u'\r', u' ');
        const QString trimmed = trim(flat);
        if (graphemeCount(trimmed) <= 160)
            return trimmed;
        QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, trimmed);
        // 160 steps from the start leave the position at the end of the 160th character, as an
        // offset in UTF-16 units that left() can use.
        for (int i = 0; i < 160; ++i)
            finder.toNextBoundary();
        const QString head = trimmed.left(finder.position());
        const qsizetype lastSpace = head.lastIndexOf(u' ');
        // Without a space, or with nothing before it, the head itself is quoted up to the limit.
        const QString beforeSpace = lastSpace >= 0 ? trim(head.left(lastSpace)) : QString();
        return (beforeSpace.isEmpty() ? trim(head) : beforeSpace) + ellipsis;
    };
    const QString sentence = QStringLiteral("Two eggs on toast with spinach, about 350 kcal. ");
    const QString accent = QStringLiteral("e\u0301");
    // Two of the texts open with thousands of blanks, 10,003 in one, so the first character to
    // quote lies far from the start.
    const QStringList texts = {
        sentence.repeated(10000),
        QString(10000, u' ') + QStringLiteral("\n\r\t") + sentence.repeated(200),
        QString(5000, u'\n') + QStringLiteral("short"),
        accent.repeated(5000),
        // One user-perceived character of some 9,000 code units.
        u'e' + QString(9000, QChar(0x0301)) + u' ' + sentence.repeated(200),
        sentence.repeated(84).left(4096 - 10) + QString(300, u' ') + QStringLiteral("end"),
    };
    for (const QString& text : texts)
        EXPECT_EQ(ReplyToData::truncatedQuote(text), wholeQuote(text)) << text.size();
}

TEST(ReplyToDataTest, JsonLeavesOutAbsentOptionalsAndReadsThemBack) {
    const ReplyToData bare{QStringLiteral("m1"), std::nullopt, QStringLiteral("assistant"),
                           QStringLiteral("Hello"), std::nullopt};
    const QJsonObject json = bare.toJson();
    EXPECT_EQ(json.keys(), (QStringList{"messageId", "quote", "role"}));
    EXPECT_EQ(parse(JsonWriter::encode(json)), bare);

    const ReplyToData full{QStringLiteral("m2"), 3, QStringLiteral("user"), QStringLiteral("Plan"),
                           QStringLiteral("Meal plan")};
    EXPECT_EQ(full.toJson().value(QStringLiteral("partIndex")).toInteger(), 3);
    EXPECT_EQ(parse(JsonWriter::encode(full.toJson())), full);

    // A null optional reads like an absent one, and an unknown key is ignored.
    EXPECT_EQ(parse(R"({"messageId":"m","role":"user","quote":"q","partIndex":null,"label":null,
                        "extra":1})"),
              (ReplyToData{"m", std::nullopt, "user", "q", std::nullopt}));
}

TEST(ReplyToDataTest, JsonRejectsMissingOrMistypedFields) {
    // A null quote fails although a null label is accepted. An index is not converted or rounded:
    // "2" and 1.5 both fail.
    const char* invalid[] = {
        R"({"messageId":"m","role":"user"})",
        R"({"messageId":"m","role":"user","quote":null})",
        R"({"messageId":1,"role":"user","quote":"q"})",
        R"({"messageId":"m","role":"user","quote":"q","partIndex":"2"})",
        R"({"messageId":"m","role":"user","quote":"q","partIndex":1.5})",
        R"({"messageId":"m","role":"user","quote":"q","label":7})",
    };
    for (const char* json : invalid)
        EXPECT_THROW(parse(json), DecodingError) << json;
}

TEST(ReplyToDataTest, EqualityAndHashingSeeEveryField) {
    const ReplyToData base{"m", 1, "assistant", "q", "Meal plan"};
    QSet<ReplyToData> set{base};
    EXPECT_TRUE(set.contains(base));

    ReplyToData noIndex = base;
    noIndex.partIndex.reset();
    ReplyToData zeroIndex = base;
    // Index 0 is a real position and must not equal an absent index.
    zeroIndex.partIndex = 0;
    ReplyToData noLabel = base;
    noLabel.label.reset();
    for (const ReplyToData& other : {noIndex, zeroIndex, noLabel}) {
        EXPECT_NE(other, base);
        EXPECT_FALSE(set.contains(other));
    }
}
