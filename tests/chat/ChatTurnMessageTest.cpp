/*
 * Pins the JSON sent for a chat turn: the order and optional keys of a user message's parts, the
 * shape of the request body, and the removal of provider metadata from a part. Most expectations
 * are JSON text parsed before comparison, so key order and spacing in the literals don't matter,
 * while array order does.
 */
#include "chat/ChatTurnMessage.h"

#include "chat/ChatStreamClient.h"
#include "net/JsonWriter.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace {

// The brackets let any JSON value be parsed as an array element. Malformed text gives an empty
// array and so an Undefined value, which shows up as a mismatch.
QJsonValue parsed(const char* json) {
    return QJsonDocument::fromJson(QByteArray("[") + json + "]").array().at(0);
}

QJsonValue written(const ChatTurnMessage& message) {
    return message.toJson();
}

} // namespace

TEST(ChatTurnMessageTest, UserPartsPutFilesThenTextThenReply) {
    const QList<ChatTurnMessage::File> files{
        {"image/jpeg", "data:image/jpeg;base64,AAA=", "a.jpg"},
        {"image/png", "data:image/png;base64,BBB=", std::nullopt},
    };
    // Leaves the part index and label unset, so its case requires both keys to be absent, not
    // null.
    const ReplyToData bareReply{"m0", std::nullopt, "assistant", "Plan", std::nullopt};
    const ReplyToData fullReply{"m0", 4, "assistant", "Plan", "Meal plan"};
    struct Case {
        QString text;
        QList<ChatTurnMessage::File> files;
        std::optional<ReplyToData> reply;
        const char* expected;
    };
    // Empty text yields no text part, but a single space does, so text must not be trimmed before
    // the emptiness check.
    const Case cases[] = {
        {"Two eggs", files, std::nullopt,
         R"({"id":"M","role":"user","parts":[
             {"type":"file","mediaType":"image/jpeg","url":"data:image/jpeg;base64,AAA=",
              "filename":"a.jpg"},
             {"type":"file","mediaType":"image/png","url":"data:image/png;base64,BBB="},
             {"type":"text","text":"Two eggs"}]})"},
        {"",
         {},
         bareReply,
         R"({"id":"M","role":"user","parts":[{"type":"data-replyTo",
             "data":{"messageId":"m0","role":"assistant","quote":"Plan"}}]})"},
        {" ",
         {},
         fullReply,
         R"({"id":"M","role":"user","parts":[{"type":"text","text":" "},{"type":"data-replyTo",
             "data":{"messageId":"m0","role":"assistant","quote":"Plan","partIndex":4,
                     "label":"Meal plan"}}]})"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(written(ChatStreamClient::userParts("M", c.text, c.files, c.reply)),
                  parsed(c.expected))
            << c.expected;
}

TEST(ChatTurnMessageTest, BodyWritesDateOnlyWhenPresentAndNeverAGreetingFlag) {
    const ChatTurnMessage message{"m1", "assistant", {JSONValue::fromObject({})}};
    EXPECT_EQ(QJsonValue(ChatTurnBody{{message}, std::nullopt}.toJson()),
              parsed(R"({"messages":[{"id":"m1","role":"assistant","parts":[{}]}]})"));
    EXPECT_EQ(QJsonValue(ChatTurnBody{{}, QStringLiteral("2025-03-01")}.toJson()),
              parsed(R"({"messages":[],"date":"2025-03-01"})"));

    // JSON has no infinity, so the encoder has to throw instead of sending a substitute value.
    const ChatTurnMessage infinite{"m", "user", {JSONValue::fromNumber(qInf())}};
    EXPECT_THROW(JsonWriter::encode(ChatTurnBody{{infinite}, std::nullopt}.toJson()),
                 EncodingError);
}

TEST(ChatTurnMessageTest, ProviderMetadataIsRemovedByExactKeyAtAnyDepth) {
    // Covers a key inside an array's object, one two arrays deep, a null value and a differently
    // cased key that must stay. Emptied objects remain as {}.
    const JSONValue part = JsonReader::parse(R"({
        "type":"text","text":"Hi","providerMetadata":{"x":1},
        "nested":[{"providerMetadata":2,"keep":true},[{"providerMetadata":null}]],
        "ProviderMetadata":"kept","deeper":{"providerMetadata":{"providerMetadata":1}}})")
                               .read<JSONValue>();
    const JSONValue expected = JsonReader::parse(R"({
        "type":"text","text":"Hi","nested":[{"keep":true},[{}]],
        "ProviderMetadata":"kept","deeper":{}})")
                                   .read<JSONValue>();
    EXPECT_EQ(removingProviderMetadata(part), expected);
    // Only keys are matched; a string value with the same spelling survives.
    EXPECT_EQ(removingProviderMetadata(JSONValue::fromString("providerMetadata")),
              JSONValue::fromString("providerMetadata"));
}
