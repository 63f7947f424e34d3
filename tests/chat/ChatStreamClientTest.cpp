/*
 * Runs the streaming chat client against a fake HTTP backend and checks what a consumer sees: a
 * row of events, then a plain end or a ChatStreamError. A typical test registers a streamed
 * answer, opens a stream, writes raw body bytes and reads them back as short texts such as
 * "text(m1,t,Hello)". Reading one event at a time checks when something arrives; draining collects
 * the rest together with the error. The cases range from line framing and joined text to statuses,
 * idle time, cancelling, redirects and answers that break off.
 */
#include "chat/ChatStreamClient.h"

#include "chat/StreamEventText.h"
#include "support/Await.h"
#include "support/BackendFixture.h"
#include "support/FakeBackend.h"
#include "support/LogCapture.h"

#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QTcpServer>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

struct Outcome {
    QStringList events;
    std::optional<ChatStreamError> error;
};

// Reads to the end and turns a thrown ChatStreamError into a value, so events taken before the
// failure are kept beside it. The pointer is not owned: the stream must live until the task is
// done.
QCoro::Task<Outcome> drain(ChatEventStream* stream) {
    Outcome outcome;
    try {
        while (auto event = co_await stream->next())
            outcome.events.append(describe(*event));
    } catch (const ChatStreamError& error) {
        outcome.error = error;
    }
    co_return outcome;
}

// Takes a single event. An error is not caught here and reaches the caller through await().
QCoro::Task<QString> nextText(ChatEventStream* stream) {
    const auto event = co_await stream->next();
    co_return event ? describe(*event) : QStringLiteral("<end>");
}

ChatTurnMessage userMessage(const QString& text) {
    return ChatStreamClient::userParts(QStringLiteral("U1"), text, {}, std::nullopt);
}

class ChatStreamClientTest : public ::testing::Test, public BackendFixture {
protected:
    ChatStreamClientTest() { signIn(QStringLiteral("tok-123"), QStringLiteral("user-1")); }

    std::unique_ptr<ChatEventStream> open(std::optional<QString> date = std::nullopt) {
        return client.eventStream({userMessage(QStringLiteral("Hi"))}, std::move(date));
    }

    LogCapture log;
    ChatStreamClient client{backend.baseUrl(), &network, &keychain};
};

} // namespace

TEST_F(ChatStreamClientTest, PostsTheConversationWithTokenAndOrigin) {
    auto body = backend.onStream("POST", "/api/chat");
    auto stream = open(QStringLiteral("2025-03-01"));
    // The body stays open until the request is in, so the answer cannot end before there is a
    // request to look at.
    ASSERT_TRUE(waitUntil([&] { return backend.requestCount() >= 1; }));
    body.write("data: [DONE]\n\n");
    body.finish();
    const Outcome outcome = await(drain(stream.get()));
    // A lone [DONE] is a complete answer without content: it gives no event and does not count as
    // cut off.
    EXPECT_FALSE(outcome.error);
    EXPECT_TRUE(outcome.events.isEmpty());

    const FakeBackend::Request request = backend.requests().front();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.target, "/api/chat");
    EXPECT_EQ(request.header("Content-Type"), "application/json");
    EXPECT_EQ(request.header("Accept"), "text/event-stream");
    EXPECT_EQ(request.header("Authorization"), "Bearer tok-123");
    EXPECT_EQ(QString::fromStdString(request.header("Origin")), backend.baseUrl().toString());
    // Both sides are parsed first, so key order and spacing in the posted body do not matter.
    EXPECT_EQ(QJsonDocument::fromJson(request.bodyBytes()).object(),
              QJsonDocument::fromJson(R"({"messages":[{"id":"U1","role":"user",
                  "parts":[{"type":"text","text":"Hi"}]}],"date":"2025-03-01"})")
                  .object());
}

TEST_F(ChatStreamClientTest, EventsArriveAsTheBodyIsWritten) {
    auto body = backend.onStream("POST", "/api/chat");
    auto stream = open();
    body.write("data: {\"type\":\"start\",\"messageId\":\"m1\"}\n\n");
    EXPECT_EQ(await(nextText(stream.get())), QStringLiteral("started(m1)"));
    // The frame is cut inside its JSON string. The carriage return in the next write already ends
    // the line, so the event must come without waiting for a line feed.
    body.write("data: {\"type\":\"text-delta\",\"id\":\"t\",\"delta\":\"Hel");
    body.write("lo\"}\r");
    EXPECT_EQ(await(nextText(stream.get())), QStringLiteral("text(m1,t,Hello)"));
    // This line feed is the second half of the CRLF begun above, not a line of its own.
    body.write("\ndata: {\"type\":\"finish\"}\r\n");
    EXPECT_EQ(await(nextText(stream.get())), QStringLiteral("finished(m1)"));
    // The finish frame reports the end of the message but leaves the stream open; [DONE] then ends
    // it and yields a second finished(m1).
    EXPECT_FALSE(stream->hasEnded());
    body.write("data: [DONE]\n\n");
    const Outcome rest = await(drain(stream.get()));
    EXPECT_EQ(rest.events, QStringList{QStringLiteral("finished(m1)")});
    EXPECT_FALSE(rest.error);
}

TEST_F(ChatStreamClientTest, TextThatWaitsForTheConsumerIsJoinedPerPart) {
    // Deltas that arrive before the consumer takes them wait as one text per
    // part; only neighbours of the same kind and part join.
    auto body = backend.onStream("POST", "/api/chat");
    auto stream = open();
    // Single line feeds with no blank lines between: each data line is a frame by itself.
    body.write("data: {\"type\":\"start\",\"messageId\":\"m1\"}\n"
               "data: {\"type\":\"text-delta\",\"id\":\"t\",\"delta\":\"Two \"}\n"
               "data: {\"type\":\"text-delta\",\"id\":\"t\",\"delta\":\"eggs\"}\n"
               "data: {\"type\":\"reasoning-delta\",\"id\":\"t\",\"delta\":\"hm\"}\n"
               "data: {\"type\":\"reasoning-delta\",\"id\":\"t\",\"delta\":\"m\"}\n"
               "data: {\"type\":\"text-delta\",\"id\":\"u\",\"delta\":\"and\"}\n"
               "data: {\"type\":\"text-delta\",\"id\":\"t\",\"delta\":\" toast\"}\n"
               "data: {\"type\":\"finish\"}\ndata: [DONE]\n");
    body.finish();
    // Reading starts only after the stream has ended, so the deltas are sure to be waiting
    // together; a faster consumer could get "Two " and "eggs" as two events.
    ASSERT_TRUE(waitUntil([&] { return stream->hasEnded(); }));
    const Outcome outcome = await(drain(stream.get()));
    EXPECT_FALSE(outcome.error);
    // " toast" has the same part as "Two eggs" but stays apart, because the text of part u lies
    // between them. Reasoning for t does not join text for t either.
    EXPECT_EQ(outcome.events,
              (QStringList{"started(m1)", "text(m1,t,Two eggs)", "reasoning(m1,t,hmm)",
                           "text(m1,u,and)", "text(m1,t, toast)", "finished(m1)", "finished(m1)"}));
}

TEST_F(ChatStreamClientTest, PiecesSplitAnywhereGiveTheSameEvents) {
    // Mixes CRLF, CR and LF line ends, a "data:" without a following space, a comment line that
    // yields no event, and a last line without a break.
    const QByteArray whole =
        "data: {\"type\":\"start\",\"messageId\":\"m1\"}\r\n\r\n"
        "data:{\"type\":\"text-delta\",\"id\":\"t\",\"delta\":\"Käse 🧀\"}\r\n"
        ": ping\r\r"
        "data: {\"type\":\"tool-input-available\",\"toolCallId\":\"c\","
        "\"toolName\":\"n\",\"input\":{\"q\":\"x\"}}\n"
        "data: {\"type\":\"finish\"}";
    // Two finishes although no [DONE] is sent: one for the frame, one for the end of the body.
    const QStringList expected{"started(m1)", "text(m1,t,Käse 🧀)",
                               R"(toolInput(m1,c,{"q":"x"}))", "finished(m1)", "finished(m1)"};
    // Cuts: inside "data:", inside the CRLF, inside the UTF-8 of "ä" and of the emoji, at
    // the CR CR, and at the final unterminated line.
    const qsizetype umlaut = whole.indexOf("\xc3\xa4") + 1;
    // The emoji takes four bytes in UTF-8, so this cut leaves two on either side; the one above
    // parts the two bytes of the umlaut.
    const qsizetype emoji = whole.indexOf("\xf0\x9f\xa7\x80") + 2;
    const qsizetype crlf = whole.indexOf("\r\n") + 1;
    const qsizetype crcr = whole.indexOf("\r\r") + 1;
    // The cuts must ascend, as each piece runs from the previous cut to the next. The last one
    // leaves four bytes, sh"}, to arrive alone.
    const QList<qsizetype> cuts{3, crlf, umlaut, emoji, crcr, whole.size() - 4};

    auto body = backend.onStream("POST", "/api/chat");
    auto stream = open();
    qsizetype from = 0;
    for (qsizetype cut : cuts) {
        body.write(whole.mid(from, cut - from));
        from = cut;
        QTest::qWait(20); // let each piece arrive on its own
    }
    body.write(whole.mid(from));
    body.finish();
    const Outcome outcome = await(drain(stream.get()));
    EXPECT_EQ(outcome.events, expected);
    EXPECT_FALSE(outcome.error);
}

TEST_F(ChatStreamClientTest, StatusesOutsideSuccessEndTheStream) {
    const QByteArray longLine(2000, 'x');
    // One answer and the error it must give. With finish false the body is never closed, so the
    // error has to come from the client's own decision to stop reading.
    struct Case {
        const char* name;
        int status;
        QList<QByteArray> body; // written before the check; the body stays open
        bool finish;
        ChatStreamError expected;
    };
    QByteArray manyLines;
    for (int i = 0; i < 100; ++i)
        manyLines += "line of twenty chars\n"; // 21 with its line feed
    // 24 lines make 504 characters, which is still below the mark, so one more whole line is
    // taken.
    QString firstLines;
    for (int i = 0; i < 25; ++i) // 25 * 21 = 525: the 25th line crosses 513
        firstLines += QStringLiteral("line of twenty chars\n");
    // The error text is put together line by line: a CRLF becomes a line feed, and a last line
    // without a break gets one too. The limit is applied between lines, so a single line of 2000
    // characters comes through whole. An empty body gives no text at all, not an empty one.
    const Case cases[] = {
        // The network stack takes in a 401 answer whole before it reports it.
        {"401 is not read",
         401,
         {"data: {\"type\":\"start\"}\n\ndata: [DONE]\n"},
         true,
         ChatStreamError::unauthorized()},
        {"three short lines",
         500,
         {"Internal\r\nserver\nerror"},
         true,
         ChatStreamError::server(500, QStringLiteral("Internal\nserver\nerror\n"))},
        {"empty body", 503, {}, true, ChatStreamError::server(503, std::nullopt)},
        {"one long line whole",
         502,
         {longLine},
         true,
         ChatStreamError::server(502, QString::fromLatin1(longLine) + u'\n')},
        {"reading stops after about 512 characters",
         500,
         {manyLines},
         false,
         ChatStreamError::server(500, firstLines)},
    };
    for (const Case& c : cases) {
        FakeBackend server;
        // Its own network manager, gone before the server, so that no kept-alive
        // connection holds the server's shutdown.
        QNetworkAccessManager caseNetwork;
        auto body = server.onStream("POST", "/api/chat", c.status);
        ChatStreamClient client(server.baseUrl(), &caseNetwork, &keychain);
        auto stream = client.eventStream({userMessage(QStringLiteral("Hi"))}, std::nullopt);
        for (const QByteArray& piece : c.body)
            body.write(piece);
        if (c.finish)
            body.finish();
        const Outcome outcome = await(drain(stream.get()));
        EXPECT_TRUE(outcome.events.isEmpty()) << c.name;
        // Stops the test here, since the next check dereferences the error.
        ASSERT_TRUE(outcome.error) << c.name;
        EXPECT_EQ(*outcome.error, c.expected)
            << c.name << ": " << outcome.error->description().left(200).toStdString();
    }
}

TEST_F(ChatStreamClientTest, NothingIsSentWithoutSessionOrWithAnUnwritableBody) {
    backend.onStream("POST", "/api/chat");
    // The client was built while a session existed. Removing it now still takes effect, so the
    // keychain is asked per stream and not once at construction.
    keychain.remove();
    // The temporary stream lives until the end of this full expression, and so outlasts the drain
    // that reads it.
    Outcome outcome = await(drain(open().get()));
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(*outcome.error, ChatStreamError::unauthorized());

    keychain.save(SessionPayload{"tok", "u", std::nullopt, std::nullopt, std::nullopt});
    // JSON has no form for infinity, so the body cannot be written; the client reports this under
    // the decoding case.
    const ChatTurnMessage infinite{"m", "user", {JSONValue::fromNumber(qInf())}};
    auto stream = client.eventStream({infinite}, std::nullopt);
    outcome = await(drain(stream.get()));
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->kind(), ChatStreamError::Case::decoding);
    // Counts both attempts: the route exists, so a request that was sent would show up here.
    EXPECT_EQ(backend.requestCount(), 0u);
}

TEST_F(ChatStreamClientTest, AConnectionThatNeverComesUpIsATransportFailure) {
    // Nobody listens on this port.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    // The port is read while the server still listens, as serverPort() returns 0 once it is
    // closed.
    const QUrl nowhere(QStringLiteral("http://127.0.0.1:%1").arg(closed.serverPort()));
    closed.close();
    ChatStreamClient refused(nowhere, &network, &keychain);
    const Outcome outcome = await(drain(refused.eventStream({}, std::nullopt).get()));
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->kind(), ChatStreamError::Case::transport);
}

TEST_F(ChatStreamClientTest, TheTimeLimitCountsIdleTimeOnly) {
    client.setIdleTimeout(700ms);
    auto body = backend.onStream("POST", "/api/chat");
    auto stream = open();
    body.write("data: {\"type\":\"start\",\"messageId\":\"m1\"}\n");
    // Data keeps coming for longer than the limit, never pausing as long as it.
    // (The idle limit is also how a connection that went silent mid-answer ends.)
    for (int i = 0; i < 6; ++i) {
        // Six waits make 1200 ms against a limit of 700 ms: a limit on the total time would have
        // ended the stream, while the gaps between writes stay near 200 ms.
        QTest::qWait(200);
        body.write("data: {\"type\":\"text-delta\",\"id\":\"t\",\"delta\":\"x\"}\n");
    }
    // Gives the last delta time to arrive and is itself far shorter than the limit.
    QTest::qWait(100);
    EXPECT_FALSE(stream->hasEnded());
    // Then it stops.
    const Outcome outcome = await(drain(stream.get()));
    // The deltas waited for the consumer and were joined.
    EXPECT_EQ(outcome.events, (QStringList{"started(m1)", "text(m1,t,xxxxxx)"}));
    // The timeout does not discard what was already received: the waiting events are handed out
    // first, then the error.
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->kind(), ChatStreamError::Case::transport);
}

TEST_F(ChatStreamClientTest, CancellingEndsTheStreamAndAbortsTheRequest) {
    auto body = backend.onStream("POST", "/api/chat");
    auto stream = open();
    body.write("data: {\"type\":\"start\",\"messageId\":\"m1\"}\n");
    EXPECT_EQ(await(nextText(stream.get())), QStringLiteral("started(m1)"));
    stream->cancel();
    // True at once, without a turn of the event loop.
    EXPECT_TRUE(stream->hasEnded());
    const Outcome outcome = await(drain(stream.get()));
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(*outcome.error, ChatStreamError::canceled());
    // Nothing that the server still writes reaches the cancelled stream.
    body.write("data: {\"type\":\"finish\"}\n");
    QTest::qWait(50);
    // An ended stream keeps its error: a later next() throws again instead of waiting or reporting
    // a plain end.
    EXPECT_THROW(await(stream->next()), ChatStreamError);

    // Cancelling before any answer arrived is a cancellation too.
    backend.onStream("POST", "/api/chat");
    auto early = open();
    early->cancel();
    EXPECT_EQ(*await(drain(early.get())).error, ChatStreamError::canceled());

    // Dropping a running stream aborts it without a trace.
    auto dropped = open();
    dropped.reset();
    // Lets the event loop run after the stream is destroyed, so a late callback for it would come
    // up inside this test.
    QTest::qWait(50);
}

TEST_F(ChatStreamClientTest, TheTokenNeverFollowsARedirectToAnotherOrigin) {
    FakeBackend elsewhere;
    // The other server would answer a followed redirect, so its request count shows whether one
    // was made.
    elsewhere.onStream("POST", "/api/chat").finish();
    const std::string target = elsewhere.baseUrl().toString().toStdString() + "/api/chat";
    // A 307 asks for the same method and body to be sent again, so following it would repeat the
    // whole POST at the other address.
    backend.on("POST", "/api/chat", FakeBackend::Response{307, {{"Location", target}}, ""});
    const Outcome outcome = await(drain(open().get()));
    ASSERT_TRUE(outcome.error);
    // The redirect is handled like other statuses outside success: an error with its number, and
    // no text because the body is empty.
    EXPECT_EQ(*outcome.error, ChatStreamError::server(307, std::nullopt));
    EXPECT_EQ(elsewhere.requestCount(), 0u);
}

TEST_F(ChatStreamClientTest, AnAnswerCutOffBeforeItsEndIsATransportFailure) {
    // A backend or proxy that closes the body cleanly, at any point after the
    // message started and before its "finish" frame or "[DONE]", must not
    // pass for a finished answer.
    const QByteArray finishLine = "data: {\"type\":\"finish\"}\n";
    const QByteArray whole = "data: {\"type\":\"start\",\"messageId\":\"m1\"}\n\n"
                             "data: {\"type\":\"text-delta\",\"id\":\"t\",\"delta\":\"Hi\"}\n"
                             "data: {\"type\":\"tool-input-start\",\"toolCallId\":\"c\","
                             "\"toolName\":\"n\"}\n" +
                             finishLine + "\ndata: [DONE]\n\n";
    // The finish frame is complete once its closing brace arrived: its line
    // break may be missing, as the body's end ends the line too.
    const qsizetype finishComplete = whole.indexOf(finishLine) + finishLine.size() - 1;
    QList<qsizetype> cuts;
    for (qsizetype cut = 0; cut < whole.size(); cut += 3)
        cuts.append(cut);
    // Steps of three may miss the exact border, so both sides of it are added: one byte short of
    // the brace must fail, the brace itself must pass. The full length is added too, as the loop
    // stops before it.
    cuts << finishComplete - 1 << finishComplete << whole.size();
    for (qsizetype cut : cuts) {
        SCOPED_TRACE(testing::Message() << "cut at " << cut);
        auto body = backend.onStream("POST", "/api/chat");
        auto stream = open();
        body.write(whole.left(cut));
        body.finish();
        const Outcome outcome = await(drain(stream.get()));
        // The start frame counts once its closing brace is in, by the same rule as the finish
        // frame.
        const bool started = whole.left(cut).contains("\"m1\"}");
        if (!started) {
            // Nothing was shown, and nothing was answered either.
            ASSERT_TRUE(outcome.error);
            EXPECT_EQ(outcome.error->kind(), ChatStreamError::Case::transport);
            EXPECT_TRUE(outcome.events.isEmpty());
        } else if (cut >= finishComplete) {
            // From here on a missing or half-written [DONE], such as "data: [DO", no longer
            // matters.
            EXPECT_FALSE(outcome.error);
            ASSERT_FALSE(outcome.events.isEmpty());
            EXPECT_EQ(outcome.events.last(), QStringLiteral("finished(m1)"));
        } else {
            ASSERT_TRUE(outcome.error);
            EXPECT_EQ(outcome.error->kind(), ChatStreamError::Case::transport);
            // Nothing claims the answer finished.
            EXPECT_FALSE(outcome.events.contains(QStringLiteral("finished(m1)")));
        }
    }
}

TEST_F(ChatStreamClientTest, AnEndlessLineEndsTheTurnWithAProtocolError) {
    // A line of the answer, and a line of an error body, that never end.
    const QByteArray chunk(1 << 20, 'x');
    for (int status : {200, 500}) {
        SCOPED_TRACE(status);
        auto body = backend.onStream("POST", "/api/chat", status);
        auto stream = open();
        if (status == 200)
            body.write("data: {\"type\":\"start\",\"messageId\":\"m1\"}\n");
        body.write("data: {\"type\":\"text-delta\",\"id\":\"t\",\"delta\":\"");
        for (int i = 0; i < 17; ++i)
            body.write(chunk);
        const Outcome outcome = await(drain(stream.get()));
        ASSERT_TRUE(outcome.error);
        // The same error for both statuses: with 500 the oversized line takes precedence over the
        // server error that the status would otherwise give.
        EXPECT_EQ(outcome.error->kind(), ChatStreamError::Case::protocolError);
        EXPECT_EQ(outcome.events,
                  status == 200 ? QStringList{QStringLiteral("started(m1)")} : QStringList{});
        // Closed only after the checks, so the error above cannot have come from the end of the
        // body.
        body.finish();
    }
}

TEST_F(ChatStreamClientTest, A401WithAnAuthenticationChallengeIsUnauthorized) {
    // The network stack treats a challenge as a request for credentials; none
    // are given, and the turn must still end as a rejected session.
    for (const char* challenge : {"Bearer realm=\"kolvane\"", "Basic realm=\"kolvane\""}) {
        SCOPED_TRACE(challenge);
        backend.on("POST", "/api/chat",
                   FakeBackend::Response{401, {{"WWW-Authenticate", challenge}}, "{}"});
        const Outcome outcome = await(drain(open().get()));
        ASSERT_TRUE(outcome.error);
        // The "{}" body leaves no trace in the error: a 401 becomes unauthorized() whatever it
        // carries, as in the table of statuses.
        EXPECT_EQ(*outcome.error, ChatStreamError::unauthorized());
    }
}
