/*
 * Decodes answers of the messages route and converts them to chat messages, with separate rules
 * for the two stages. Decoding turns JSON into a HistoryMessageList and throws DecodingError when
 * a required key is missing or a checked value has the wrong type; toUIMessage then drops parts it
 * cannot show and makes ids for texts and reasoning. Mutations start from a fresh parse of one
 * fixture, so no case sees another's change. LogCapture has to exist before the conversion whose
 * log lines are examined.
 */
#include "chat/HistoryMessage.h"

#include "support/LogCapture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

using Part = UIMessage::Part;
using ToolState = UIMessage::ToolState;
const QString category = QStringLiteral("com.kolvane.app.ChatHistory");

// Goes through the same reader as the history itself, so expected tool inputs and outputs compare
// as JSONValue. A bare scalar or array is fine here: the cases below pass "1" and "[]".
JSONValue value(const char* json) {
    return JsonReader::parse(json).read<JSONValue>();
}

HistoryPart readPart(const QByteArray& json) {
    return JsonReader::parse(json).read<HistoryPart>();
}

HistoryMessageList readList(const QByteArray& json) {
    return JsonReader::parse(json).read<HistoryMessageList>();
}

// A realistic answer of the messages route; the mutations below change one thing each.
const char* fixture = R"({"messages":[
  {"id":"u1","role":"user","createdAt":"2025-03-01T08:00:00Z","parts":[
    {"type":"file","mediaType":"image/jpeg","url":"img-key","filename":"photo.jpg"},
    {"type":"text","text":"What did I eat?"},
    {"type":"data-replyTo","data":{"messageId":"a0","role":"assistant","quote":"Plan",
                                   "partIndex":1,"label":"Meal plan"}}]},
  {"id":"a1","role":"assistant","parts":[
    {"type":"step-start"},
    {"type":"reasoning","text":"Look it up","state":"done","providerMetadata":{"x":1}},
    {"type":"tool-searchFoods","toolCallId":"c1","state":"output-available",
     "input":{"query":"egg"},"output":{"results":[]},"actions":[{"type":"discarded"}]},
    {"type":"text","text":"Two eggs."}]}
]})";

QJsonObject fixtureObject() {
    return QJsonDocument::fromJson(fixture).object();
}

// Qt's toArray and toObject return copies, so the changed part must be put back level by level,
// from part to parts to message to messages to root; leaving out one step would return the fixture
// unchanged. Both indexes count from 0: (1, 2) is the tool-searchFoods part of a1.
QByteArray withPart(int message, int part, const std::function<void(QJsonObject&)>& change) {
    QJsonObject root = fixtureObject();
    QJsonArray messages = root["messages"].toArray();
    QJsonObject m = messages[message].toObject();
    QJsonArray parts = m["parts"].toArray();
    QJsonObject p = parts[part].toObject();
    change(p);
    parts[part] = p;
    m["parts"] = parts;
    messages[message] = m;
    root["messages"] = messages;
    return QJsonDocument(root).toJson();
}

QByteArray withMessage(int message, const std::function<void(QJsonObject&)>& change) {
    QJsonObject root = fixtureObject();
    QJsonArray messages = root["messages"].toArray();
    QJsonObject m = messages[message].toObject();
    change(m);
    messages[message] = m;
    root["messages"] = messages;
    return QJsonDocument(root).toJson();
}

} // namespace

TEST(HistoryMessageTest, RealisticAnswerConvertsToChatMessages) {
    LogCapture log;
    const HistoryMessageList list = readList(fixture);
    ASSERT_EQ(list.messages.size(), 2);
    EXPECT_EQ(list.messages[0].createdAt, QStringLiteral("2025-03-01T08:00:00Z"));
    EXPECT_EQ(list.messages[1].createdAt, std::nullopt);
    // The raw parts keep every key, those the decoded parts drop included.
    EXPECT_EQ(list.messages[1].rawParts.size(), 4);
    EXPECT_TRUE(list.messages[1].rawParts[2].toObject().contains(QStringLiteral("actions")));

    const UIMessage user = list.messages[0].toUIMessage();
    // Text has no id in the JSON, so one is made from the message id, a letter for the kind and
    // the part's index: the text at index 1 of u1 becomes u1-t1.
    const UIMessage expectedUser{"u1",
                                 UIMessage::Role::user,
                                 {Part::file("image/jpeg", "img-key", "photo.jpg"),
                                  Part::text("u1-t1", "What did I eat?"),
                                  Part::replyTo({"a0", 1, "assistant", "Plan", "Meal plan"})}};
    EXPECT_EQ(user, expectedUser);

    const UIMessage assistant = list.messages[1].toUIMessage();
    // Step-start at index 0 is dropped without moving the others up: reasoning keeps index 1 in
    // a1-r1 and text index 3 in a1-t3. The tool part is identified by its call id c1, and its name
    // is the type after the tool- prefix.
    const UIMessage expectedAssistant{
        "a1",
        UIMessage::Role::assistant,
        {Part::reasoning("a1-r1", "Look it up", false),
         Part::tool("c1", "searchFoods", ToolState::complete(), value(R"({"query":"egg"})"),
                    value(R"({"results":[]})")),
         Part::text("a1-t3", "Two eggs.")}};
    EXPECT_EQ(assistant, expectedAssistant);
    EXPECT_EQ(log.texts(category),
              QStringList{QStringLiteral("unknown history part type: step-start")});
}

// A part's type is the backend's text: the log names an unknown one with its
// secrets hidden and cut short.
TEST(HistoryMessageTest, AnUnknownPartTypeIsLoggedWithItsSecretsHidden) {
    // Part 0 of a1 is the step-start, unknown already, so only its type needs to change and still
    // exactly one line is expected. The space after the token keeps the long run of x apart from
    // the secret.
    const QByteArray json = withPart(1, 0, [](QJsonObject& part) {
        part["type"] = QStringLiteral("Bearer sk-live-4242 ") + QString(20000, u'x');
    });
    LogCapture log;
    readList(json).messages[1].toUIMessage();
    const QStringList lines = log.texts(category);
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("unknown history part type: Bearer <redacted>")))
        << lines[0].left(200).toStdString();
    EXPECT_FALSE(lines[0].contains(QStringLiteral("sk-live")));
    // The type alone is over 20,000 characters, so this bound holds only if the logged text was
    // cut.
    EXPECT_LT(lines[0].size(), 1200);
}

TEST(HistoryMessageTest, PartsReadLenientlyOneMutationAtATime) {
    struct Case {
        const char* name;
        const char* part;
        std::optional<Part> converted; // nothing: dropped at conversion
    };
    // For tools, an error state wins in lower or upper case, even next to an output, and its text
    // is kept as received. Otherwise the expected state follows the presence of output and not the
    // state string: done with a null output is complete, input-available without output is
    // pending.
    const Case cases[] = {
        {"empty text is dropped", R"({"type":"text","text":""})", std::nullopt},
        {"text without text is dropped", R"({"type":"text","text":null})", std::nullopt},
        {"capital T is unknown", R"({"type":"Text","text":"x"})", std::nullopt},
        {"reasoning with empty text stays", R"({"type":"reasoning"})",
         Part::reasoning("m7-r0", "", false)},
        {"file with nothing", R"({"type":"file"})", Part::file("", "", std::nullopt)},
        {"reply without data", R"({"type":"data-replyTo"})", std::nullopt},
        {"reply with bad data", R"({"type":"data-replyTo","data":{"messageId":"m"}})",
         std::nullopt},
        {"error state keeps its text",
         R"({"type":"tool-x","toolCallId":"c","state":"output-error"})",
         Part::tool("c", "x", ToolState::error("output-error"))},
        {"error in capitals is kept unchanged",
         R"({"type":"tool-x","toolCallId":"c","state":"OUTPUT-ERROR","output":1})",
         Part::tool("c", "x", ToolState::error("OUTPUT-ERROR"), std::nullopt, value("1"))},
        {"output makes it complete",
         R"({"type":"tool-x","toolCallId":"c","state":"output-available","output":[]})",
         Part::tool("c", "x", ToolState::complete(), std::nullopt, value("[]"))},
        {"no output is pending",
         R"({"type":"tool-x","toolCallId":"c","state":"input-available","input":{}})",
         Part::tool("c", "x", ToolState::pending(), value("{}"))},
        {"a null output counts as present",
         R"({"type":"tool-x","toolCallId":"c","state":"done","output":null})",
         Part::tool("c", "x", ToolState::complete(), std::nullopt, JSONValue::null())},
        {"empty tool name", R"({"type":"tool-","toolCallId":"c"})",
         Part::tool("c", "", ToolState::pending())},
    };
    for (const Case& c : cases) {
        LogCapture log;
        // The part sits at index 0 of m7, which gives the expected m7-r0. Raw parts are left empty
        // because the conversion works from the decoded ones.
        const HistoryMessage message{"m7", "assistant", {readPart(c.part)}, {}, std::nullopt};
        const UIMessage converted = message.toUIMessage();
        if (c.converted) {
            ASSERT_EQ(converted.parts.size(), 1) << c.name;
            EXPECT_EQ(converted.parts.first(), *c.converted) << c.name;
        } else {
            EXPECT_TRUE(converted.parts.isEmpty()) << c.name;
        }
    }
}

TEST(HistoryMessageTest, IndexesCountDroppedPartsAndRolesFallBackToAssistant) {
    // The empty text at index 0 is dropped, yet Hi stays at index 1 and gets m7-t1, not m7-t0. An
    // id therefore does not depend on which earlier parts survive.
    const HistoryMessageList list = readList(R"({"messages":[{"id":"m7","role":"system","parts":[
        {"type":"text","text":""},{"type":"text","text":"Hi"},{"type":"tool-n","toolCallId":"c"}]}]})");
    const UIMessage message = list.messages.first().toUIMessage();
    EXPECT_EQ(message.role, UIMessage::Role::assistant);
    EXPECT_EQ(message.parts,
              (QList<Part>{Part::text("m7-t1", "Hi"), Part::tool("c", "n", ToolState::pending())}));
}

TEST(HistoryMessageTest, AMissingCallIdGetsAFreshIdOnEveryDecoding) {
    const QByteArray part = R"({"type":"tool-logWeight","state":"output-available"})";
    // The same bytes are decoded twice, so a difference can only come from the id made during
    // decoding. std::get throws if the part was not read as a tool.
    const auto first = std::get<HistoryPart::Tool>(readPart(part).value).toolCallId;
    const auto second = std::get<HistoryPart::Tool>(readPart(part).value).toolCallId;
    // 32 hex digits and four hyphens make 36: a UUID without braces, in upper case.
    EXPECT_EQ(first.size(), 36);
    EXPECT_EQ(first, first.toUpper());
    EXPECT_NE(first, second);
}

TEST(HistoryMessageTest, RequiredKeysFailTheWholeList) {
    struct Case {
        const char* name;
        QByteArray json;
    };
    // In the fixture, part (0, 0) is the file, (0, 1) the text and (1, 2) the tool, so each change
    // hits a field its part type reads. Decoding does not skip a bad message: one wrong field
    // costs both messages.
    const Case cases[] = {
        {"part without type", withPart(0, 1, [](QJsonObject& p) { p.remove("type"); })},
        {"part type not a string", withPart(0, 1, [](QJsonObject& p) { p["type"] = 3; })},
        {"text of the wrong type", withPart(0, 1, [](QJsonObject& p) { p["text"] = 3; })},
        {"tool state of the wrong type", withPart(1, 2, [](QJsonObject& p) { p["state"] = true; })},
        {"tool call id of the wrong type",
         withPart(1, 2, [](QJsonObject& p) { p["toolCallId"] = 1; })},
        {"file name of the wrong type", withPart(0, 0, [](QJsonObject& p) { p["filename"] = 1; })},
        {"message without id", withMessage(1, [](QJsonObject& m) { m.remove("id"); })},
        {"role of the wrong type", withMessage(1, [](QJsonObject& m) { m["role"] = 1; })},
        {"parts missing", withMessage(1, [](QJsonObject& m) { m.remove("parts"); })},
        {"a part that is not an object",
         withMessage(1, [](QJsonObject& m) { m["parts"] = QJsonArray{1}; })},
        {"createdAt a number", withMessage(0, [](QJsonObject& m) { m["createdAt"] = 5; })},
        {"no messages key", R"({"items":[]})"},
    };
    for (const Case& c : cases)
        EXPECT_THROW(readList(c.json), DecodingError) << c.name;

    // The same mutations of optional things decode.
    EXPECT_NO_THROW(
        readList(withMessage(0, [](QJsonObject& m) { m["createdAt"] = QJsonValue(); })));
    // Tool input is not bound to an object: plain text decodes as well.
    EXPECT_NO_THROW(readList(withPart(1, 2, [](QJsonObject& p) { p["input"] = "text"; })));
    // Bad reply data is tolerated while decoding; the reply cases above show such a part being
    // dropped only at conversion.
    EXPECT_NO_THROW(readList(withPart(0, 2, [](QJsonObject& p) { p["data"] = 1; })));
}
