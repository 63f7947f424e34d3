/*
 * Pins down the stored JSON form of chat messages and their parts. Parts are built with the Part
 * factories, written with toJson or partsToJson, and read back through JsonReader or
 * partsFromJson, which have to restore an equal value. Reading is strict: apart from a few stated
 * defaults, a bad part throws DecodingError and takes its whole message or list with it. Since
 * these texts are stored, a changed expectation here means that data already written may read
 * differently.
 */
#include "chat/UIMessage.h"

#include "net/JsonWriter.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace {

using Part = UIMessage::Part;
using ToolState = UIMessage::ToolState;

// Throws DecodingError when the JSON is not a valid part, which ReadingIsStrict relies on.
Part readPart(const QByteArray& json) {
    return JsonReader::parse(json).read<Part>();
}

// Uses Qt's own parser rather than JsonReader, so the expected side does not depend on the reader
// under test.
QJsonObject object(const QByteArray& json) {
    return QJsonDocument::fromJson(json).object();
}

JSONValue value(const char* json) {
    return JsonReader::parse(json).read<JSONValue>();
}

} // namespace

TEST(UIMessageTest, StoredPartsHaveTheirExactForm) {
    const ReplyToData reply{"m0", 2, "assistant", "Plan", "Meal plan"};
    struct Case {
        Part part;
        const char* stored;
    };
    // Optional members are left out when unset, not written as null: see the file without a
    // filename and the pending tool without input or output. Values inside a tool's output keep
    // their nulls, as in [1,null].
    const Case cases[] = {
        {Part::text("t1", "Hello"), R"({"kind":"text","id":"t1","text":"Hello"})"},
        {Part::tool("c1", "searchFoods", ToolState::pending()),
         R"({"kind":"tool","callId":"c1","name":"searchFoods","state":{"kind":"pending"}})"},
        {Part::tool("c1", "n", ToolState::complete(), value(R"({"q":"egg"})"), value("[1,null]")),
         R"({"kind":"tool","callId":"c1","name":"n","state":{"kind":"complete"},
             "input":{"q":"egg"},"output":[1,null]})"},
        {Part::tool("c1", "n", ToolState::error("Tool error"), std::nullopt, value("false")),
         R"({"kind":"tool","callId":"c1","name":"n","state":{"kind":"error","text":"Tool error"},
             "output":false})"},
        {Part::file("image/jpeg", "file:///x/a.jpg", std::nullopt),
         R"({"kind":"file","mediaType":"image/jpeg","url":"file:///x/a.jpg"})"},
        {Part::file("image/jpeg", "key", "photo.jpg"),
         R"({"kind":"file","mediaType":"image/jpeg","url":"key","filename":"photo.jpg"})"},
        {Part::reasoning("r1", "hm", true),
         R"({"kind":"reasoning","id":"r1","text":"hm","isStreaming":true})"},
        {Part::replyTo(reply),
         R"({"kind":"replyTo","replyTo":{"messageId":"m0","partIndex":2,"role":"assistant",
             "quote":"Plan","label":"Meal plan"}})"},
    };
    for (const Case& c : cases) {
        // Compared as objects, so key order and the line breaks in the raw strings do not matter.
        // The byte-exact form is checked in the last test.
        EXPECT_EQ(c.part.toJson(), object(c.stored)) << c.stored;
        // Goes through encoded bytes, not just the tree, so the writer and the reader are both
        // part of the round trip.
        EXPECT_EQ(readPart(JsonWriter::encode(c.part.toJson())), c.part) << c.stored;
    }
}

TEST(UIMessageTest, ReadingFillsOnlyTheStatedDefaults) {
    // A JSON null input is no input, and is written back without the key.
    const Part nullInput =
        readPart(R"({"kind":"tool","callId":"c","name":"n","state":{"kind":"pending"},
                     "input":null,"output":null})");
    EXPECT_EQ(nullInput, Part::tool("c", "n", ToolState::pending()));
    EXPECT_FALSE(nullInput.toJson().contains(QStringLiteral("input")));

    // A reasoning part needs only its id; text falls back to empty and isStreaming to false,
    // whether the members are absent or null.
    EXPECT_EQ(readPart(R"({"kind":"reasoning","id":"r"})"), Part::reasoning("r", "", false));
    EXPECT_EQ(readPart(R"({"kind":"reasoning","id":"r","text":null,"isStreaming":null})"),
              Part::reasoning("r", "", false));
    // The text of a state other than error is dropped, and unknown members such as extra are
    // ignored.
    EXPECT_EQ(readPart(R"({"kind":"tool","callId":"c","name":"n",
                           "state":{"kind":"complete","text":"ignored"},"extra":1})"),
              Part::tool("c", "n", ToolState::complete()));
}

TEST(UIMessageTest, ReadingIsStrict) {
    // Each entry breaks one rule: a required member is missing, a kind is unknown or in the wrong
    // case, an error state has no text, or an optional member has the wrong type. Being optional
    // permits absence, not another type.
    const char* invalid[] = {
        R"({"kind":"text","id":"t"})",
        R"({"kind":"text","text":"x"})",
        R"({"kind":"Text","id":"t","text":"x"})",
        R"({"kind":"data","id":"t","text":"x"})",
        R"({"id":"t","text":"x"})",
        R"({"kind":"tool","callId":"c","name":"n","state":{"kind":"error"}})",
        R"({"kind":"tool","callId":"c","name":"n","state":{"kind":"running"}})",
        R"({"kind":"tool","callId":"c","name":"n"})",
        R"({"kind":"file","url":"u"})",
        R"({"kind":"file","mediaType":"m","url":"u","filename":3})",
        R"({"kind":"reasoning","id":"r","isStreaming":"yes"})",
        R"({"kind":"replyTo","replyTo":{"messageId":"m","role":"user"}})",
        R"({"kind":"replyTo"})",
    };
    for (const char* json : invalid)
        EXPECT_THROW(readPart(json), DecodingError) << json;

    // One bad part fails its message, and a stored list fails as a whole.
    EXPECT_THROW(JsonReader::parse(R"({"id":"m","role":"user","parts":[
                    {"kind":"text","id":"t","text":"ok"},{"kind":"video"}]})")
                     .read<UIMessage>(),
                 DecodingError);
    // The first part is valid, yet nothing is returned: a partly read list would lose parts
    // unnoticed.
    EXPECT_THROW(UIMessage::partsFromJson(R"([{"kind":"text","id":"t","text":"ok"},{"kind":"x"}])"),
                 DecodingError);
    // A role the app does not store is refused even when the list of parts is empty.
    EXPECT_THROW(JsonReader::parse(R"({"id":"m","role":"system","parts":[]})").read<UIMessage>(),
                 DecodingError);
    EXPECT_THROW(JsonReader::parse(R"({"id":"m","role":"user"})").read<UIMessage>(), DecodingError);
}

TEST(UIMessageTest, MessagesRoundTripAndCompareByEveryField) {
    const UIMessage message{"m1",
                            UIMessage::Role::assistant,
                            {Part::reasoning("r", "why", false), Part::text("t", "Eggs"),
                             Part::tool("c", "searchFoods", ToolState::complete(), std::nullopt,
                                        value(R"({"results":[]})"))}};
    const QByteArray stored = JsonWriter::encode(message.toJson());
    EXPECT_EQ(JsonReader::parse(stored).read<UIMessage>(), message);
    // The parts can also be stored without their message, so the list form has to round-trip on
    // its own.
    EXPECT_EQ(UIMessage::partsFromJson(UIMessage::partsToJson(message.parts)), message.parts);

    // Each pair below differs in a single field, the kind of change that an equality operator with
    // a forgotten member would miss.
    EXPECT_NE(Part::reasoning("r", "x", true), Part::reasoning("r", "x", false));
    EXPECT_NE(Part::tool("c", "n", ToolState::error("a")),
              Part::tool("c", "n", ToolState::error("b")));
    // In memory a null input differs from no input, although reading a stored null gives no input.
    EXPECT_NE(Part::tool("c", "n", ToolState::pending(), JSONValue::null()),
              Part::tool("c", "n", ToolState::pending()));
    UIMessage other = message;
    other.role = UIMessage::Role::user;
    EXPECT_NE(other, message);

    // A tool input that JSON cannot carry is an error for the writer's caller.
    const Part infinite = Part::tool("c", "n", ToolState::pending(), JSONValue::fromNumber(qInf()));
    // JSON has no infinity. The writer throws instead of storing a substitute such as null that
    // would later read back as something else.
    EXPECT_THROW(UIMessage::partsToJson({infinite}), EncodingError);
}

TEST(UIMessageTest, ReplyToIsTheFirstReplyPart) {
    const ReplyToData a{"a", std::nullopt, "user", "first", std::nullopt};
    const ReplyToData b{"b", std::nullopt, "user", "second", std::nullopt};
    const UIMessage message{
        "m", UIMessage::Role::user, {Part::text("t", "x"), Part::replyTo(a), Part::replyTo(b)}};
    // With two reply parts the earlier one wins, and parts of other kinds before it are skipped.
    EXPECT_EQ(message.replyTo(), a);
    EXPECT_EQ((UIMessage{"m", UIMessage::Role::user, {Part::text("t", "x")}}).replyTo(),
              std::nullopt);
}

TEST(UIMessageTest, StoredPartsAreTheJsonOfTheirTreeByteForByte) {
    // Texts go straight into the stored form; it must stay what the JSON
    // tree of the parts would give, escapes and long texts included.
    QString longText(40000, u'a');
    // The pair takes up units 16383 and 16384, so a cut after 16 * 1024 units would fall between
    // its two halves.
    longText.insert(16 * 1024 - 1, QStringLiteral("🧀")); // a pair across a piece's end
    // Three characters that need escaping sit right at the next 16 KiB mark, counted in UTF-16
    // units.
    longText.insert(32 * 1024, QStringLiteral("\"\\\n"));
    // Every control character, the edges of each UTF-8 length, and
    // surrogates without their pair (one ends the text).
    QString units;
    for (char16_t unit = 0; unit < 0x20; ++unit)
        units += QChar(unit);
    // U+007F and U+0080 are the last one-byte and the first two-byte character in UTF-8; U+07FF
    // and U+0800 are the same edge between two and three bytes.
    units += u"\u007F\u0080\u07FF\u0800\uFFFE\uFFFF"_qs;
    // No high surrogate is directly followed by a low one here: DC00 stands alone, D83E is
    // followed by x, and D800 closes the text.
    for (const char16_t unit : {u'\xDC00', u'\xD83E', u'x', u'\xDC00', u'\xD800'})
        units += QChar(unit);
    // Escapes and characters of every length meet the writer's buffer's
    // end at every offset.
    const QStringList pieces = {u"\u20AC"_qs, u"\U0001F9C0"_qs, u"\x01"_qs, u"\u00E9"_qs, u"a"_qs};
    QString mixed;
    for (int i = 0; i < 6000; ++i)
        mixed += pieces[i % pieces.size()];
    // Starts with the empty list and an empty text, the shortest forms the writer has to get
    // right.
    const QList<QList<Part>> cases = {
        {},
        {Part::text("t", "")},
        {Part::text("t", "Käse 🧀 \"quoted\" back\\slash\n\ttab \x01 \u2028 </script>")},
        {Part::reasoning("r", "think\r\n", true), Part::text("t", "Eggs")},
        {Part::tool("c", "searchFoods", ToolState::complete(), value(R"({"q":"egg"})"),
                    value(R"({"results":[1,2.5,"x"]})")),
         Part::file("image/jpeg", "kolvane-image://a", std::nullopt)},
        {Part::text("t", longText), Part::reasoning("r", longText, false)},
        {Part::text("t", units), Part::text("u", mixed)},
    };
    for (const QList<Part>& parts : cases) {
        QJsonArray tree;
        for (const Part& part : parts)
            tree.append(part.toJson());
        const QByteArray stored = UIMessage::partsToJson(parts);
        // The tree written by JsonWriter is the reference. Only the first 200 bytes are shown on
        // failure because some texts run to tens of thousands.
        EXPECT_EQ(stored, JsonWriter::encode(tree)) << stored.left(200).toStdString();
        // Equal bytes alone would not show that nothing was lost, so the parts must also come back
        // unchanged, unpaired surrogates included.
        EXPECT_EQ(UIMessage::partsFromJson(stored), parts);
    }
}
