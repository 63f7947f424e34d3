/*
 * Feeds payload texts to SSEDecoder and checks what comes back: a decoded frame, the done marker,
 * or malformed. The log counts as part of the outcome, so a LogCapture is opened before decoding
 * wherever a test cares about it and is filtered by the decoder's category. Expected frames come
 * from the frame helper or from SSEFrame's own factories and are compared whole. The last test
 * bypasses the decoder and holds SSEFrame::fromFlatObject against the JsonReader path, which must
 * agree wherever the former yields a frame.
 */
#include "chat/SSEDecoder.h"

#include "support/LogCapture.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

using Kind = SSEDecoder::LineResult::Kind;
// Captures are filtered by this category, so lines logged under another one do not count in these
// tests.
const QString category = QStringLiteral("com.kolvane.app.SSEDecoder");

// Expected tool inputs and outputs are parsed from text, so nested values such as {"q":[1,"x"]}
// need no hand-built tree.
JSONValue json(const char* text) {
    return JsonReader::parse(text).read<JSONValue>();
}

// Starts from a bare frame of the given kind, and fill then sets the fields the payload should
// produce. Whatever fill leaves alone is an expectation too, because decoded frames are compared
// with == as a whole.
SSEFrame frame(SSEFrame::Kind kind, std::function<void(SSEFrame&)> fill = {}) {
    SSEFrame f = SSEFrame::ofKind(kind);
    // Kinds without fields pass no callback, and calling an empty std::function would throw
    // std::bad_function_call.
    if (fill)
        fill(f);
    return f;
}

} // namespace

TEST(SSEDecoderTest, DecodesEveryFrameTypeWithItsDefaults) {
    using K = SSEFrame::Kind;
    struct Case {
        const char* payload;
        SSEFrame expected;
    };
    // Several payloads leave out optional members on purpose. A tool-input-available without input
    // expects none, a tool output of JSON null expects the same frame as no output at all, and a
    // finish frame drops the messageId it was sent.
    const Case cases[] = {
        {R"({"type":"start","messageId":"m1"})", SSEFrame::start("m1")},
        {R"({"type":"start-step"})", frame(K::startStep)},
        {R"({"type":"text-start","id":"t1"})", frame(K::textStart, [](auto& f) { f.id = "t1"; })},
        {R"({"type":"text-delta","id":"t1","delta":"Hi"})", SSEFrame::textDeltaFrame("t1", "Hi")},
        {R"({"type":"text-end","id":"t1"})", frame(K::textEnd, [](auto& f) { f.id = "t1"; })},
        {R"({"type":"reasoning-start","id":"r"})",
         frame(K::reasoningStart, [](auto& f) { f.id = "r"; })},
        {R"({"type":"reasoning-delta","id":"r","delta":"so"})", frame(K::reasoningDelta,
                                                                      [](auto& f) {
                                                                          f.id = "r";
                                                                          f.delta = "so";
                                                                      })},
        {R"({"type":"reasoning-end","id":"r"})",
         frame(K::reasoningEnd, [](auto& f) { f.id = "r"; })},
        {R"({"type":"tool-input-start","toolCallId":"c","toolName":"searchFoods"})",
         frame(K::toolInputStart,
               [](auto& f) {
                   f.callId = "c";
                   f.name = "searchFoods";
               })},
        {R"({"type":"tool-input-delta","toolCallId":"c"})",
         frame(K::toolInputDelta, [](auto& f) { f.callId = "c"; })},
        {R"({"type":"tool-input-delta","toolCallId":"c","inputTextDelta":"{\"q"})",
         frame(K::toolInputDelta,
               [](auto& f) {
                   f.callId = "c";
                   f.inputTextDelta = "{\"q";
               })},
        {R"({"type":"tool-input-available","toolCallId":"c","toolName":"n"})",
         frame(K::toolInputAvailable,
               [](auto& f) {
                   f.callId = "c";
                   f.name = "n";
               })},
        {R"({"type":"tool-input-available","toolCallId":"c","toolName":"n","input":{"q":[1,"x"]}})",
         frame(K::toolInputAvailable,
               [](auto& f) {
                   f.callId = "c";
                   f.name = "n";
                   f.input = json(R"({"q":[1,"x"]})");
               })},
        {R"({"type":"tool-output-available","toolCallId":"c","output":null})",
         frame(K::toolOutputAvailable, [](auto& f) { f.callId = "c"; })},
        {R"({"type":"tool-output-available","toolCallId":"c","output":"done"})",
         frame(K::toolOutputAvailable,
               [](auto& f) {
                   f.callId = "c";
                   f.output = json(R"("done")");
               })},
        {R"({"type":"tool-output-error","toolCallId":"c"})", frame(K::toolOutputError,
                                                                   [](auto& f) {
                                                                       f.callId = "c";
                                                                       // A tool-output-error without errorText is not
                                                                       // rejected but gets this fixed text. A plain error
                                                                       // frame falls back to "Stream error" instead.
                                                                       f.errorText = "Tool error";
                                                                   })},
        {R"({"type":"tool-input-error","toolCallId":"c","toolName":"n","input":{"q":1},)"
         R"("errorText":"bad input"})",
         frame(K::toolInputError,
               [](auto& f) {
                   f.callId = "c";
                   f.name = "n";
                   // The payload also carries an input, but the expected frame has none: for this
                   // kind only the call id, the name and the error text are expected.
                   f.errorText = "bad input";
               })},
        {R"({"type":"tool-input-error","toolCallId":"c"})", frame(K::toolInputError,
                                                                  [](auto& f) {
                                                                      f.callId = "c";
                                                                      // Here toolName may be missing and the name stays
                                                                      // unset, whereas a tool-input-start without toolName
                                                                      // is malformed, as RejectsPayloadsThatAreNotFrames
                                                                      // shows.
                                                                      f.errorText = "Tool error";
                                                                  })},
        {R"({"type":"finish-step"})", frame(K::finishStep)},
        {R"({"type":"finish","messageId":"ignored"})", frame(K::finish)},
        {R"({"type":"error"})", frame(K::error, [](auto& f) { f.errorText = "Stream error"; })},
        {R"({"type":"error","errorText":"overloaded"})",
         frame(K::error, [](auto& f) { f.errorText = "overloaded"; })},
    };
    // One const decoder serves the whole table, so a result must not depend on the payloads
    // decoded before it.
    const SSEDecoder decoder;
    for (const Case& c : cases) {
        // Opened anew for each payload, so a stray log line is blamed on the payload that caused
        // it.
        LogCapture log;
        const auto result = decoder.decode(QString::fromUtf8(c.payload));
        EXPECT_EQ(result.kind, Kind::frame) << c.payload;
        EXPECT_TRUE(result.frame == c.expected) << c.payload;
        // Filling in a default is ordinary work and must not leave a log line.
        EXPECT_TRUE(log.lines(category).isEmpty()) << c.payload;
    }
}

TEST(SSEDecoderTest, StartWithoutMessageIdGetsAFreshUpperCaseUuid) {
    const SSEDecoder decoder;
    // Anchored at both ends and limited to upper-case hex digits, so a lower-case UUID or one
    // wrapped in braces, as QUuid prints by default, fails.
    const QRegularExpression uuid(
        QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"));
    const auto first = decoder.decode(QStringLiteral(R"({"type":"start"})"));
    // A null messageId counts as absent and gets a fresh id too. A messageId of another type, such
    // as 12, makes the payload malformed instead.
    const auto second = decoder.decode(QStringLiteral(R"({"type":"start","messageId":null})"));
    // The checks below read frame.messageId, which means something only when a frame was decoded,
    // so a wrong kind ends the test here.
    ASSERT_EQ(first.kind, Kind::frame);
    ASSERT_EQ(second.kind, Kind::frame);
    EXPECT_TRUE(uuid.match(first.frame.messageId).hasMatch())
        << first.frame.messageId.toStdString();
    EXPECT_TRUE(uuid.match(second.frame.messageId).hasMatch());
    // The id is made per decode, not once per decoder: both results come from the same decoder
    // object.
    EXPECT_NE(first.frame.messageId, second.frame.messageId);
}

TEST(SSEDecoderTest, DoneMarkerMustMatchExactly) {
    const SSEDecoder decoder;
    // The marker is not valid JSON, so it has to be recognised before any parsing, both as a
    // QString and as raw bytes.
    EXPECT_EQ(decoder.decode(QStringLiteral("[DONE]")).kind, Kind::done);
    EXPECT_EQ(decoder.decodeUtf8("[DONE]").kind, Kind::done);
    // Neither case folding nor trimming is allowed. Each near miss falls through to the JSON
    // reader, fails there and is logged once.
    for (const char* near : {"[done]", " [DONE]", "[DONE] "}) {
        LogCapture log;
        EXPECT_EQ(decoder.decode(QString::fromUtf8(near)).kind, Kind::malformed) << near;
        const QStringList lines = log.texts(category);
        ASSERT_EQ(lines.size(), 1) << near;
        EXPECT_TRUE(lines.first().startsWith(QStringLiteral("SSE decode failed: ")));
        // The size counts the UTF-8 bytes of the whole payload, surrounding blanks included:
        // "[done]" gives 6 and " [DONE]" gives 7.
        EXPECT_TRUE(lines.first().endsWith(
            QStringLiteral(" — payload: %1 bytes").arg(QByteArray(near).size())));
    }
}

TEST(SSEDecoderTest, RejectsPayloadsThatAreNotFrames) {
    // Covers a missing or non-string type, a top level that is no object, text that is not JSON,
    // the empty payload, and known types whose required members are missing or have the wrong
    // type.
    const char* rejected[] = {
        R"({"delta":"no type"})",
        R"({"type":7})",
        R"({"type":null})",
        R"(["type","start"])",
        R"("start")",
        "not json",
        "",
        R"({"type":"text-delta","id":"t1"})",
        R"({"type":"text-delta","id":"t1","delta":5})",
        R"({"type":"tool-input-start","toolCallId":"c"})",
        R"({"type":"tool-output-error","errorText":"x"})",
        R"({"type":"start","messageId":12})",
    };
    const SSEDecoder decoder;
    for (const char* payload : rejected) {
        LogCapture log;
        EXPECT_EQ(decoder.decode(QString::fromUtf8(payload)).kind, Kind::malformed) << payload;
        // Exactly one line per rejected payload, so a failure is neither silent nor reported
        // twice.
        EXPECT_EQ(log.lines(category).size(), 1) << payload;
        // value(0) yields a default entry when nothing was logged, so a missing line fails the
        // check instead of reading past the end of the list.
        EXPECT_EQ(log.lines(category).value(0).type, QtCriticalMsg);
    }
}

TEST(SSEDecoderTest, UnknownTypesPassAsFramesWithALogLine) {
    const SSEDecoder decoder;
    LogCapture log;
    const auto result =
        decoder.decode(QStringLiteral(R"({"type":"data-usage","data":{"tokens":3}})"));
    // An unknown type is not an error: the caller still gets a frame and decides itself what to do
    // with it.
    ASSERT_EQ(result.kind, Kind::frame);
    EXPECT_EQ(result.frame.kind, SSEFrame::Kind::unknown);
    // The type string is kept on the frame, since the kind alone no longer tells which type was
    // sent.
    EXPECT_EQ(result.frame.type, QStringLiteral("data-usage"));
    // Comparing with a one-element list checks the text and the number of lines at once. The
    // payload {"type":"data-usage","data":{"tokens":3}} is 41 bytes long.
    EXPECT_EQ(log.texts(category), QStringList{QStringLiteral(
                                       "SSE unknown frame type: data-usage — payload: 41 bytes")});
}

TEST(SSEDecoderTest, LogLinesNameTypeAndSizeButNeverTheContent) {
    // Frames carry the user's own chat and health text.
    const char* payloads[] = {
        R"({"type":"text-delta","id":"t1","delta":7,"note":"my blood sugar is 5.2"})",
        R"({"type":"data-health","data":{"note":"my blood sugar is 5.2"}})",
        R"(not json: my blood sugar is 5.2)",
    };
    // The payloads take three different ways to a log line: a member of the wrong type, an unknown
    // frame type, and text that is no JSON.
    const SSEDecoder decoder;
    for (const char* payload : payloads) {
        LogCapture log;
        // The result is dropped because only the log matters here.
        decoder.decodeUtf8(payload);
        const QStringList lines = log.texts(category);
        ASSERT_EQ(lines.size(), 1) << payload;
        // Parser messages may quote the input they stumbled over, so the line is searched for a
        // phrase that every payload contains.
        EXPECT_FALSE(lines.first().contains(QStringLiteral("blood sugar"))) << payload;
        EXPECT_TRUE(lines.first().endsWith(
            QStringLiteral("payload: %1 bytes").arg(QByteArray(payload).size())))
            << lines.first().toStdString();
    }
}

TEST(SSEDecoderTest, TextThatHasNoUtf8FormIsMalformed) {
    const SSEDecoder decoder;
    LogCapture log;
    QString lone = QStringLiteral(R"({"type":"error","errorText":"x"})");
    // Puts a high surrogate without its partner inside the "type" key, between "typ" and "e". The
    // string is a legal QString but has no UTF-8 form.
    lone.insert(5, QChar(0xD800));
    EXPECT_EQ(decoder.decode(lone).kind, Kind::malformed);
    ASSERT_EQ(log.texts(category).size(), 1);
    // The size is given in characters because there are no bytes to count: 32 characters of JSON
    // plus the inserted one make 33.
    EXPECT_EQ(log.texts(category).first(), QStringLiteral("SSE payload not UTF-8 (33 characters)"));

    // Bytes off the wire with a broken sequence read with a replacement character.
    const auto fromBytes = decoder.decodeUtf8("{\"type\":\"error\",\"errorText\":\"a\xff\"}");
    ASSERT_EQ(fromBytes.kind, Kind::frame);
    // Broken bytes are handled more gently than a broken QString: \xff becomes U+FFFD and the
    // frame survives with the rest of its text.
    EXPECT_EQ(fromBytes.frame.errorText, QStringLiteral("a\ufffd"));
}

TEST(SSEDecoderTest, FlatFramesReadStraightFromTheirBytesAsTheFullReaderReadsThem) {
    struct Case {
        const char* payload;
        bool flat; // read without the full JSON reader
    };
    // The flat reader may give up on an input but must not read it differently. Escapes, paired
    // surrogates, blanks around tokens and unknown string members are within its reach. Lone
    // surrogates, duplicate keys, values that are not strings, escaped key names and malformed
    // text make it return nothing.
    const Case cases[] = {
        {R"({"type":"text-delta","id":"t0","delta":"Two eggs"})", true},
        {R"({"type":"reasoning-delta","id":"r","delta":"thinking"})", true},
        {" \t{ \"delta\" : \"a\\\"b\\\\c\\/d\\b\\f\\n\\r\\t\" , "
         "\"id\":\"t\",\"type\":\"text-delta\" } \r\n",
         true},
        {R"({"type":"text-delta","id":"t","delta":"caf\u00e9 \ud83c\udf73 \u0000 ok"})", true},
        {"{\"type\":\"text-delta\",\"id\":\"t\",\"delta\":\"Grüße 🍳\"}", true},
        {R"({"type":"start","messageId":"m1","extra":"x"})", true},
        {R"({"type":"tool-input-start","toolCallId":"c","toolName":"searchFoods"})", true},
        {R"({"type":"tool-input-delta","toolCallId":"c"})", true},
        {R"({"type":"tool-output-error","toolCallId":"c"})", true},
        {R"({"type":"error"})", true},
        {R"({"type":"finish","messageId":"m1"})", true},
        {R"({"type":"data-usage"})", true},
        {R"({"type":"text-delta","id":"t","delta":""})", true},
        // Left to the full reader.
        {R"({"type":"text-delta","id":"t","delta":"lone \ud83c"})", false},
        {R"({"type":"text-delta","id":"t","delta":"lone \udf73"})", false},
        {R"({"type":"text-delta","id":"t","delta":"x","delta":"y"})", false},
        {R"({"type":"text-delta","id":"t","delta":5})", false},
        {R"({"type":"text-delta","id":"t"})", false},
        {R"({"type":"text-delta","id":"t","delta":null})", false},
        {R"({"type":"start","messageId":null})", false},
        {R"({"type":"tool-input-available","toolCallId":"c","toolName":"n"})", false},
        {R"({"type":"tool-output-available","toolCallId":"c","output":"text"})", false},
        {R"({"type":"text-delta","id":"t","delta":{"nested":"x"}})", false},
        {R"({"ty\u0070e":"finish"})", false},
        {R"({"type":"text-delta","id":"t","delta":"a\qb"})", false},
        {"{\"type\":\"text-delta\",\"id\":\"t\",\"delta\":\"tab\there\"}", false},
        {R"({"type":"finish"} x)", false},
        {R"({"type":"finish",})", false},
        {R"([{"type":"finish"}])", false},
        {R"({})", false},
        {"", false},
    };
    for (const Case& c : cases) {
        const QByteArray bytes(c.payload);
        const std::optional<SSEFrame> flat = SSEFrame::fromFlatObject(bytes);
        EXPECT_EQ(flat.has_value(), c.flat) << c.payload;
        // Without a flat result there is nothing to compare. The full reader may then accept the
        // payload, as with a null messageId, or reject it.
        if (!flat)
            continue;
        // Reads the same bytes through the full parser, the reference for what the short path has
        // to produce.
        const SSEFrame full = JsonReader::parse(bytes).read<SSEFrame>();
        EXPECT_TRUE(*flat == full) << c.payload;
    }
    // A start without its id gets a fresh one either way.
    const auto fresh = SSEFrame::fromFlatObject(R"({"type":"start"})");
    // Kept out of the table because two reads create two different ids and could not compare
    // equal.
    ASSERT_TRUE(fresh);
    EXPECT_EQ(fresh->kind, SSEFrame::Kind::start);
    // Only the length can be foretold: 32 hex digits and 4 hyphens.
    EXPECT_EQ(fresh->messageId.size(), 36);
}
