/*
 * Feeds raw answer bytes to a stream reader and compares the events that come out, written as
 * short texts by describe(), with an expected list. Most tests go through read(), which feeds all
 * pieces, notes whether the reader is done, ends the input and only then takes the failure. That
 * order matters, because ending the input can still add events and is what reveals a cut-off
 * answer. Tests that need to look between two feeds, or at what feed() returns, build the reader
 * themselves. The last one leaves the reader out and drives the line splitter alone with a limit
 * of eight bytes.
 */
#include "chat/ChatStreamReader.h"

#include "chat/StreamEventText.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

namespace {

// What one run left behind. The events are kept as text, so a mismatch prints readably, and an
// empty failure means the answer ended in an accepted way.
struct Outcome {
    QStringList events;
    bool done = false; // ended by "[DONE]"
    std::optional<ChatStreamError> failure;
};

// Feeds the body in the given pieces, then ends it.
Outcome read(const QList<QByteArray>& pieces) {
    // Declared before the reader that is built on it, and so destroyed after it.
    const SSEDecoder decoder;
    ChatStreamReader reader(decoder);
    QList<UIStreamEvent> events;
    for (const QByteArray& piece : pieces)
        reader.feed(piece, events);
    // Taken before finish(), so true can only come from a [DONE] line that feed() has already
    // seen, not from the end of the input.
    const bool done = reader.isDone();
    // Hands over a last line that had no break, adds the closing event if the answer ended well,
    // and settles the failure. Reading failure() earlier would miss a cut-off.
    reader.finish(events);
    Outcome outcome;
    outcome.done = done;
    outcome.failure = reader.failure();
    for (const UIStreamEvent& event : events)
        outcome.events.append(describe(event));
    return outcome;
}

// Expected when a message was started but neither of the two endings followed for it. A "finish"
// that belonged to an earlier message does not count.
const ChatStreamError kCutOff = ChatStreamError::transport(
    QStringLiteral("the answer ended before its \"finish\" frame or [DONE]"));

// Expected when the body held no usable start, no error frame and no [DONE], whatever else was in
// it.
const ChatStreamError kNeverStarted =
    ChatStreamError::transport(QStringLiteral("the answer ended before it started"));

// The list type is written out on purpose: a bare {body} could also initialise a QByteArray and
// would select this same overload again.
Outcome read(const QByteArray& body) {
    return read(QList<QByteArray>{body});
}

} // namespace

// Each body goes in as one piece here; how bytes are split is left to the tests below.
TEST(ChatStreamReaderTest, FrameSequencesGiveTheirEvents) {
    struct Case {
        const char* name;
        QByteArray body;
        // Frames that only open or close something, such as text-start, text-end, start-step and
        // tool-input-delta, add no entry, while reasoning-start and reasoning-end do. "finished"
        // often stands twice: once for the "finish" frame and once for the accepted end of the
        // answer. With [DONE] but no "finish" it stands once, and with no message not at all.
        QStringList events;
        // Left out by the cases that end well.
        std::optional<ChatStreamError> failure = std::nullopt;
    };
    // Part ids are made unique within a message. The first start of "0" keeps "0" and the second
    // becomes "0~2". In the case that also starts a part really called "0~3", the third start of
    // "0" skips that taken name and becomes "0~4". Text and reasoning are counted apart, so both
    // can begin with a plain "0". A delta goes to the newest part of its id: after the second
    // start of "0", " else?" lands in "0~2" even though part "1" has begun in between.
    const Case cases[] = {
        {"a full turn",
         "data: {\"type\":\"start\",\"messageId\":\"m1\"}\n\n"
         "data: {\"type\":\"start-step\"}\n\n"
         "data: {\"type\":\"reasoning-start\",\"id\":\"r0\"}\n\n"
         "data: {\"type\":\"reasoning-delta\",\"id\":\"r0\",\"delta\":\"think\"}\n\n"
         "data: {\"type\":\"reasoning-end\",\"id\":\"r0\"}\n\n"
         "data: {\"type\":\"text-start\",\"id\":\"t0\"}\n\n"
         "data: {\"type\":\"text-delta\",\"id\":\"t0\",\"delta\":\"Hel\"}\n\n"
         "data: {\"type\":\"text-delta\",\"id\":\"t0\",\"delta\":\"lo\"}\n\n"
         "data: {\"type\":\"text-end\",\"id\":\"t0\"}\n\n"
         "data: "
         "{\"type\":\"tool-input-start\",\"toolCallId\":\"c1\",\"toolName\":\"searchFoods\"}\n\n"
         "data: {\"type\":\"tool-input-delta\",\"toolCallId\":\"c1\",\"inputTextDelta\":\"{\"}\n\n"
         "data: "
         "{\"type\":\"tool-input-available\",\"toolCallId\":\"c1\",\"toolName\":\"searchFoods\","
         "\"input\":{\"query\":\"egg\"}}\n\n"
         "data: {\"type\":\"tool-output-available\",\"toolCallId\":\"c1\",\"output\":[1]}\n\n"
         "data: {\"type\":\"tool-output-error\",\"toolCallId\":\"c2\",\"errorText\":\"boom\"}\n\n"
         "data: {\"type\":\"finish-step\"}\n\n"
         "data: {\"type\":\"finish\"}\n\n"
         "data: [DONE]\n\n",
         {"started(m1)", "reasoningStarted(m1,r0)", "reasoning(m1,r0,think)",
          "reasoningFinished(m1,r0)", "text(m1,t0,Hel)", "text(m1,t0,lo)",
          "toolStarted(m1,c1,searchFoods)", R"(toolInput(m1,c1,{"query":"egg"}))",
          "toolCompleted(m1,c1,[1])", "toolFailed(m1,c2,boom)", "finished(m1)", "finished(m1)"}},
        {"frames before start are dropped, an error frame is not",
         "data: {\"type\":\"text-delta\",\"id\":\"t\",\"delta\":\"early\"}\n"
         "data: {\"type\":\"error\",\"errorText\":\"overloaded\"}\n"
         "data: {\"type\":\"tool-input-start\",\"toolCallId\":\"c\",\"toolName\":\"n\"}\n"
         "data: {\"type\":\"finish\"}\n"
         "data: {\"type\":\"start\",\"messageId\":\"m1\"}\n"
         "data: {\"type\":\"text-delta\",\"id\":\"t\",\"delta\":\"late\"}\n"
         "data: {\"type\":\"finish\"}\n",
         {"failed(protocolError: overloaded)", "started(m1)", "text(m1,t,late)", "finished(m1)",
          "finished(m1)"}},
        {"an error frame does not end the stream",
         "data: {\"type\":\"start\",\"messageId\":\"m1\"}\n"
         "data: {\"type\":\"error\"}\n"
         "data: {\"type\":\"text-delta\",\"id\":\"t\",\"delta\":\"after\"}\n"
         "data: [DONE]\n",
         {"started(m1)", "failed(protocolError: Stream error)", "text(m1,t,after)",
          "finished(m1)"}},
        {"every further start of one id gets the next number",
         "data: {\"type\":\"start\",\"messageId\":\"m1\"}\n"
         "data: {\"type\":\"text-start\",\"id\":\"0\"}\n"
         "data: {\"type\":\"text-delta\",\"id\":\"0\",\"delta\":\"a\"}\n"
         "data: {\"type\":\"text-start\",\"id\":\"0\"}\n"
         "data: {\"type\":\"text-delta\",\"id\":\"0\",\"delta\":\"b\"}\n"
         "data: {\"type\":\"text-start\",\"id\":\"0~3\"}\n"
         "data: {\"type\":\"text-start\",\"id\":\"0\"}\n"
         "data: {\"type\":\"text-delta\",\"id\":\"0\",\"delta\":\"c\"}\n"
         "data: [DONE]\n",
         {"started(m1)", "text(m1,0,a)", "text(m1,0~2,b)", "text(m1,0~4,c)", "finished(m1)"}},
        {"a second start replaces the current message",
         "data: {\"type\":\"start\",\"messageId\":\"m1\"}\n"
         "data: {\"type\":\"start\",\"messageId\":\"m2\"}\n"
         "data: {\"type\":\"text-delta\",\"id\":\"t\",\"delta\":\"x\"}\n"
         "data: [DONE]\n",
         {"started(m1)", "started(m2)", "text(m2,t,x)", "finished(m2)"}},
        {"no start: no events at all, and nothing was answered",
         "data: {\"type\":\"text-delta\",\"id\":\"t\",\"delta\":\"x\"}\ndata: "
         "{\"type\":\"finish\"}\n",
         {},
         kNeverStarted},
        {"an empty body answered nothing", "", {}, kNeverStarted},
        {"a page that is no answer", "<html><body>Bad gateway</body></html>\n", {}, kNeverStarted},
        {"an error frame alone is an answer",
         "data: {\"type\":\"error\",\"errorText\":\"no\"}\n",
         {"failed(protocolError: no)"}},
        {"[DONE] alone ends an answer with no message", "data: [DONE]\n", {}},
        {"each step may number its parts from 0 again: a repeated start begins a new part",
         "data: {\"type\":\"start\",\"messageId\":\"m1\"}\n"
         "data: {\"type\":\"start-step\"}\n"
         "data: {\"type\":\"reasoning-start\",\"id\":\"0\"}\n"
         "data: {\"type\":\"reasoning-delta\",\"id\":\"0\",\"delta\":\"a\"}\n"
         "data: {\"type\":\"reasoning-end\",\"id\":\"0\"}\n"
         "data: {\"type\":\"text-start\",\"id\":\"0\"}\n"
         "data: {\"type\":\"text-delta\",\"id\":\"0\",\"delta\":\"greens.\"}\n"
         "data: {\"type\":\"text-end\",\"id\":\"0\"}\n"
         "data: {\"type\":\"finish-step\"}\n"
         "data: {\"type\":\"start-step\"}\n"
         "data: {\"type\":\"reasoning-start\",\"id\":\"0\"}\n"
         "data: {\"type\":\"reasoning-delta\",\"id\":\"0\",\"delta\":\"b\"}\n"
         "data: {\"type\":\"reasoning-end\",\"id\":\"0\"}\n"
         "data: {\"type\":\"text-start\",\"id\":\"0\"}\n"
         "data: {\"type\":\"text-delta\",\"id\":\"0\",\"delta\":\"Anything\"}\n"
         "data: {\"type\":\"text-start\",\"id\":\"1\"}\n"
         "data: {\"type\":\"text-delta\",\"id\":\"0\",\"delta\":\" else?\"}\n"
         "data: {\"type\":\"text-delta\",\"id\":\"1\",\"delta\":\"!\"}\n"
         "data: {\"type\":\"finish\"}\n",
         {"started(m1)", "reasoningStarted(m1,0)", "reasoning(m1,0,a)", "reasoningFinished(m1,0)",
          "text(m1,0,greens.)", "reasoningStarted(m1,0~2)", "reasoning(m1,0~2,b)",
          "reasoningFinished(m1,0~2)", "text(m1,0~2,Anything)", "text(m1,0~2, else?)",
          "text(m1,1,!)", "finished(m1)", "finished(m1)"}},
        {"a body that stops after start was cut off",
         "data: {\"type\":\"start\",\"messageId\":\"m1\"}\n"
         "data: {\"type\":\"tool-input-start\",\"toolCallId\":\"c\",\"toolName\":\"n\"}\n",
         {"started(m1)", "toolStarted(m1,c,n)"},
         kCutOff},
        {"a finish of an earlier message does not finish the next one",
         "data: {\"type\":\"start\",\"messageId\":\"m1\"}\n"
         "data: {\"type\":\"finish\"}\n"
         "data: {\"type\":\"start\",\"messageId\":\"m2\"}\n",
         {"started(m1)", "finished(m1)", "started(m2)"},
         kCutOff},
        {"comments, other fields, blank and malformed lines give nothing",
         ": keep-alive\n"
         "event: message\nid: 7\nretry: 100\n\n"
         "data:{\"type\":\"start\",\"messageId\":\"m1\"}\n"
         "Data: {\"type\":\"finish\"}\n"
         "data: not json\n"
         "data: {\"type\":\"data-usage\"}\n"
         "data:  {\"type\":\"finish\"}\n"
         "data: {\"type\":\"text-delta\",\"id\":\"t\",\"delta\":\" two  spaces \"}\n",
         // JSON allows the space that a second blank leaves before the object.
         {"started(m1)", "finished(m1)", "text(m1,t, two  spaces )", "finished(m1)"}},
        {"data lines are never joined",
         "data: {\"type\":\"start\",\ndata: \"messageId\":\"m1\"}\n",
         {},
         kNeverStarted},
        {"[DONE] without its space ends the answer and later lines are ignored",
         "data: {\"type\":\"start\",\"messageId\":\"m1\"}\n"
         "data:[DONE]\n"
         "data: {\"type\":\"text-delta\",\"id\":\"t\",\"delta\":\"late\"}\n",
         {"started(m1)", "finished(m1)"}},
        {"[DONE] after two spaces is a malformed payload",
         "data: {\"type\":\"start\",\"messageId\":\"m1\"}\ndata:  [DONE]\n"
         "data: {\"type\":\"finish\"}\n",
         {"started(m1)", "finished(m1)", "finished(m1)"}},
        {"the last line needs no line break",
         "data: {\"type\":\"start\",\"messageId\":\"m1\"}\ndata: {\"type\":\"finish\"}",
         {"started(m1)", "finished(m1)", "finished(m1)"}},
    };
    LogCapture quiet;
    for (const Case& c : cases) {
        const Outcome outcome = read(c.body);
        EXPECT_EQ(outcome.events, c.events) << c.name;
        // An error frame shows up as a "failed" event and leaves this empty; only the way the body
        // ended sets it.
        EXPECT_EQ(outcome.failure, c.failure) << c.name;
    }
}

// Joins the same frames with each of the three line breaks, then cuts the result at every position
// and finally into single bytes.
TEST(ChatStreamReaderTest, AnyChunkingAndLineBreakGiveTheSameEvents) {
    // The first delta has two-byte and four-byte UTF-8 characters, so some cuts fall inside a
    // character. The comment and the blank line must add nothing under any break.
    const QByteArray frames[] = {
        R"(data: {"type":"start","messageId":"m1"})",
        R"(data: {"type":"text-delta","id":"t","delta":"Grüße 🍳"})",
        ": comment",
        "",
        R"(data: {"type":"text-delta","id":"t","delta":"!"})",
        R"(data: {"type":"finish"})",
        "data: [DONE]",
    };
    const QStringList expected{"started(m1)", "text(m1,t,Grüße 🍳)", "text(m1,t,!)", "finished(m1)",
                               "finished(m1)"};
    for (const QByteArray& breakBytes : {QByteArray("\n"), QByteArray("\r\n"), QByteArray("\r")}) {
        QByteArray body;
        // The last frame gets its break too, so [DONE] is a complete line before the input ends.
        for (const QByteArray& frame : frames)
            body += frame + breakBytes;
        // Every split into two pieces: mid-line, mid-CRLF and mid-UTF-8 sequence included.
        for (qsizetype cut = 0; cut <= body.size(); ++cut) {
            const Outcome outcome = read({body.left(cut), body.mid(cut)});
            // Stops at the first bad split. The break is printed as hex because CR and LF would
            // not show in the message.
            ASSERT_EQ(outcome.events, expected)
                << "break " << breakBytes.toHex().data() << " cut " << cut;
            // With a bare CR this also shows that the CR ends its line at once, without waiting to
            // see whether an LF follows.
            ASSERT_TRUE(outcome.done);
        }
        // One byte at a time.
        QList<QByteArray> bytes;
        // Splits every CR LF pair and every multi-byte character at the same time, which a single
        // cut cannot do.
        for (char c : body)
            bytes.append(QByteArray(1, c));
        EXPECT_EQ(read(bytes).events, expected);
    }
}

// A CR ends its line immediately, and the reader has to remember it so that an LF opening the next
// piece is swallowed and not taken for another line.
TEST(ChatStreamReaderTest, CrAtAChunkEndThenLfIsOneLineBreak) {
    const SSEDecoder decoder;
    ChatStreamReader reader(decoder);
    QList<UIStreamEvent> events;
    reader.feed("data: {\"type\":\"start\",\"messageId\":\"m1\"}\r", events);
    reader.feed("", events); // an empty read keeps the pending CR
    // The leading LF belongs to the CR of the first piece. The CR at the end completes the "a"
    // line and is pending in turn.
    reader.feed("\ndata: {\"type\":\"text-delta\",\"id\":\"t\",\"delta\":\"a\"}\r", events);
    // Here the piece opens with a CR, not an LF, so CR LF is a break of its own and makes one
    // blank line, which gives no event.
    reader.feed("\r\ndata: {\"type\":\"text-delta\",\"id\":\"t\",\"delta\":\"b\"}", events);
    ASSERT_EQ(events.size(), 2); // the last line waits for its break or the end
    // Releases the "b" line. No "finished" follows it, since the answer did not end properly.
    reader.finish(events);
    QStringList described;
    for (const UIStreamEvent& event : events)
        described.append(describe(event));
    EXPECT_EQ(described, (QStringList{"started(m1)", "text(m1,t,a)", "text(m1,t,b)"}));
    EXPECT_EQ(reader.failure(), kCutOff); // no "finish" came
}

// Tries the real limit from both sides, exactly at it and one byte above.
TEST(ChatStreamReaderTest, ALineLongerThanTheLimitEndsTheAnswerWithAProtocolError) {
    // A comment line, so that only the splitter looks at its bytes.
    const auto feedLine = [](qsizetype length, bool withBreak) {
        const SSEDecoder decoder;
        ChatStreamReader reader(decoder);
        QList<UIStreamEvent> events;
        // Without a started message the later "finish" would be dropped, and even the run at the
        // limit would end with a failure.
        reader.feed("data: {\"type\":\"start\",\"messageId\":\"m1\"}\n", events);
        // The colon counts as well, so the line is exactly length bytes without its break.
        const QByteArray line = ':' + QByteArray(length - 1, 'x');
        bool goesOn = true;
        // Sends pieces of 16384 bytes and stops once one is refused. The limit fills 1024 pieces
        // exactly, so limit + 1 needs a further piece of one byte, and that is the one refused.
        for (qsizetype at = 0; at < line.size() && goesOn; at += 16384)
            goesOn = reader.feed(
                QByteArrayView(line).sliced(at, std::min<qsizetype>(16384, line.size() - at)),
                events);
        if (goesOn && withBreak)
            goesOn = reader.feed("\ndata: {\"type\":\"finish\"}\n", events);
        // Called after a refusal too: the protocol error must survive it and not be replaced by
        // the transport error of a cut-off answer.
        reader.finish(events);
        return std::pair{goesOn, reader.failure()};
    };
    const qsizetype limit = SSELineSplitter::defaultMaxLineLength;
    // Pins the default, so changing it has to be a deliberate step here as well.
    EXPECT_EQ(limit, 16 * 1024 * 1024);

    const auto [atLimitGoesOn, atLimit] = feedLine(limit, true);
    EXPECT_TRUE(atLimitGoesOn);
    EXPECT_FALSE(atLimit);

    const auto [pastLimitGoesOn, pastLimit] = feedLine(limit + 1, true);
    EXPECT_FALSE(pastLimitGoesOn);
    // Must hold before the optional is dereferenced below.
    ASSERT_TRUE(pastLimit);
    EXPECT_EQ(pastLimit->kind(), ChatStreamError::Case::protocolError);

    // A line that never ends stops growing at the limit too.
    const auto [endlessGoesOn, endless] = feedLine(limit + 1, false);
    EXPECT_FALSE(endlessGoesOn);
    ASSERT_TRUE(endless);
    EXPECT_EQ(endless->kind(), ChatStreamError::Case::protocolError);
}

// Uses a limit of eight bytes so that the counting can be followed by hand.
TEST(ChatStreamReaderTest, TheLineLimitCountsTheLineWithoutItsBreakAcrossPieces) {
    struct Case {
        const char* name;
        QList<QByteArray> pieces;
        bool overflows;
    };
    // "123", "4567" and "8" add up to 3 + 4 + 1 = 8 and pass, because CR and LF are not counted.
    // "12345" and "6789" make 9 and overflow, with or without a break after them. The count starts
    // again for each line, so 4, 5678's 4 and then 8 bytes all pass.
    const Case cases[] = {
        {"eight bytes in one piece", {"12345678\n"}, false},
        {"eight bytes over three pieces, CR LF", {"123", "4567", "8\r", "\n"}, false},
        {"nine bytes in one piece", {"123456789\n"}, true},
        {"nine bytes over two pieces", {"12345", "6789\n"}, true},
        {"nine bytes never ended", {"12345", "6789"}, true},
        {"many short lines", {"1234\n5678\r\n12345678\r"}, false},
    };
    for (const Case& c : cases) {
        // A new splitter for each case, so that no overflow or half line is carried over.
        SSELineSplitter lines(8);
        QList<QByteArray> seen;
        bool goesOn = true;
        // Once a piece is refused, the && keeps the remaining ones from being fed.
        for (const QByteArray& piece : c.pieces)
            goesOn = goesOn && lines.feed(piece, [&](QByteArrayView line) {
                // Copied, because a view does not own its bytes and the list is read after the
                // feed.
                seen.append(line.toByteArray());
                // The callback always agrees to go on, so a false from feed() can only mean an
                // overflow.
                return true;
            });
        EXPECT_EQ(lines.overflowed(), c.overflows) << c.name;
        EXPECT_EQ(goesOn, !c.overflows) << c.name;
        // Checks that no line over the limit was handed out before the overflow was noticed.
        for (const QByteArray& line : seen)
            EXPECT_LE(line.size(), 8) << c.name;
    }
}
