/*
 * Runs the transcription client against the loopback server and checks both directions of the
 * traffic. Outgoing audio and commits are read from the server's `received` list, while server
 * events come back through the transcriptionEvent signal and are collected in `events`. The
 * fixture connects before each of its tests; the plain tests build their own client where the
 * moment of connecting matters. Everything is asynchronous, so a test waits for a condition before
 * it checks results. The last test covers how the endpoint address is built.
 */
#include "voice/RealtimeTranscriptionClient.h"

#include "RealtimeTestServer.h"
#include "support/Await.h"
#include "support/LogCapture.h"
#include "support/QtPrinters.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

using Kind = RealtimeTranscriptionEvent::Kind;

class RealtimeTranscriptionClientTest : public ::testing::Test {
protected:
    void SetUp() override { connect(); }

    // Listens for events before connecting, so that none is missed. A failed wait here, called
    // from SetUp, makes GoogleTest skip the test body, so the tests can use `server.socket`
    // without checking it.
    void connect() {
        QObject::connect(&client, &RealtimeTranscriptionClient::transcriptionEvent,
                         [this](const RealtimeTranscriptionEvent& event) { events << event; });
        client.connectToService();
        ASSERT_TRUE(waitUntil([&] { return !server.socket.isNull(); }, 5000));
    }

    // Waits for `n` events in all.
    void waitForEvents(qsizetype n) {
        // Waits for at least `n`, so extra events don't hang the wait; tests compare the whole
        // list or its size afterwards to catch them.
        ASSERT_TRUE(waitUntil([&] { return events.size() >= n; }, 5000)) << events.size();
    }

    // Declared before the client, whose initializer needs the port the server is already listening
    // on.
    RealtimeTestServer server;
    RealtimeTranscriptionClient client{QStringLiteral("s3cr3t"), server.settings()};
    QList<RealtimeTranscriptionEvent> events;
};

TEST_F(RealtimeTranscriptionClientTest, OffersTheSecretAfterThePrefixAsTheSecondSubprotocol) {
    // The offer is one header with commas between the protocols, possibly followed by spaces,
    // hence the split and trim.
    QStringList offered = server.protocols.split(QLatin1Char(','));
    for (QString& protocol : offered)
        protocol = protocol.trimmed();
    EXPECT_EQ(offered, (QStringList{QStringLiteral("realtime"),
                                    RealtimeTestServer::prefix + QStringLiteral("s3cr3t")}));
    EXPECT_EQ(server.socket->request().url().path(), QStringLiteral("/v1/realtime"));
    EXPECT_EQ(server.socket->request().url().query(), QStringLiteral("intent=transcription"));
}

TEST_F(RealtimeTranscriptionClientTest, JoinsEachItemsTextInTheOrderItemsWereFirstSeen) {
    server.delta(QStringLiteral("a"), QStringLiteral("Hel"));
    server.delta(QStringLiteral("a"), QStringLiteral("lo"));
    // A completion replaces the text its deltas built up: "Hel" and "lo" gave "Hello", which now
    // becomes "Hello.". Items are then joined with a single space, so the next delta gives "Hello.
    // two".
    server.completed(QStringLiteral("a"), QStringLiteral("Hello."));
    server.delta(QStringLiteral("b"), QStringLiteral("two"));
    server.completed(QStringLiteral("b"), QStringLiteral("three"));
    // Without an item id a delta belongs to "default"; a completion of an
    // unseen item goes last.
    server.delta(QString(), QStringLiteral("x"));
    // Item "c" completes with no text but still takes its place, which is why the joined text ends
    // in a space: "Hello. three x ".
    server.completed(QStringLiteral("c"), QString());
    server.send({{QStringLiteral("type"), QStringLiteral("session.created")}});
    server.send({{QStringLiteral("type"), QStringLiteral("input_audio_buffer.committed")}});
    // Nine messages went out but only eight events are due, since session.created produces none.
    // The commit notice comes last and so marks the end of the run.
    waitForEvents(8);
    const QList<RealtimeTranscriptionEvent> expected = {
        {Kind::transcript, QStringLiteral("Hel")},
        {Kind::transcript, QStringLiteral("Hello")},
        {Kind::completed, QStringLiteral("Hello.")},
        {Kind::transcript, QStringLiteral("Hello. two")},
        {Kind::completed, QStringLiteral("Hello. three")},
        {Kind::transcript, QStringLiteral("Hello. three x")},
        {Kind::completed, QStringLiteral("Hello. three x ")},
        {Kind::committed, QString()},
    };
    EXPECT_EQ(events, expected);
}

TEST_F(RealtimeTranscriptionClientTest, AnErrorEventEndsTheConnectionWithGoingAway) {
    LogCapture logs;
    QSignalSpy ended(&client, &RealtimeTranscriptionClient::ended);
    server.error(QStringLiteral("x"), QStringLiteral("bad"));
    waitForEvents(1);
    // Sent after the failure was reported. The event list checked below must still hold that
    // failure alone, so text arriving on a finished client is dropped.
    server.delta(QStringLiteral("a"), QStringLiteral("late"));
    ASSERT_TRUE(waitUntil([&] { return server.closed; }, 5000));
    EXPECT_EQ(server.closeCode, 1001);
    EXPECT_EQ(events, (QList<RealtimeTranscriptionEvent>{
                          {Kind::failed, QStringLiteral("error event: x bad")}}));
    EXPECT_EQ(ended.size(), 1);
    EXPECT_TRUE(client.didFinish());
    // A finished client refuses to commit, which lets a caller see from the return value that no
    // realtime result will follow.
    EXPECT_FALSE(client.commit());
    // A second finish reports nothing more.
    client.finish(QStringLiteral("again"));
    EXPECT_EQ(events.size(), 1);
    EXPECT_TRUE(logs.texts(QStringLiteral("com.kolvane.app.RealtimeSTT"))
                    .contains(QStringLiteral("error event: x bad")));
}

// The event's message is the server's own: the log hides its secrets and
// cuts it short.
TEST_F(RealtimeTranscriptionClientTest, AnErrorEventIsLoggedWithItsSecretsHidden) {
    LogCapture logs;
    // The message carries a token-like word followed by 20000 filler characters, so one event
    // exercises both the hiding and the cutting.
    server.error(QStringLiteral("x"),
                 QStringLiteral("Bearer sk-live-4242 ") + QString(20000, u'x'));
    waitForEvents(1);
    const QStringList lines = logs.texts(QStringLiteral("com.kolvane.app.RealtimeSTT"));
    // Fatal on purpose: the checks below index the first line, which would be out of range in an
    // empty list.
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("error event: x Bearer <redacted> xxx")))
        << lines[0].left(200).toStdString();
    EXPECT_FALSE(lines[0].contains(QStringLiteral("sk-live")));
    EXPECT_LT(lines[0].size(), 1200);
}

TEST_F(RealtimeTranscriptionClientTest, AnErrorEventWithoutDetailsUsesTheDefaults) {
    server.send({{QStringLiteral("type"), QStringLiteral("error")}});
    waitForEvents(1);
    // The two spaces are right: the missing code becomes an empty string between the separators,
    // and only the message has a default text.
    EXPECT_EQ(events.first().text, QStringLiteral("error event:  unknown realtime error"));
}

TEST_F(RealtimeTranscriptionClientTest, ABinaryFrameOfTextIsHandledAndJunkIsDropped) {
    // Three frames that must yield nothing: bytes that aren't valid UTF-8, text that isn't JSON,
    // and a type that isn't a string. The good frame goes last because messages on one connection
    // arrive in order, so its event shows the others were already handled.
    server.socket->sendBinaryMessage("\xff\xfe");
    server.socket->sendTextMessage(QStringLiteral("not json"));
    server.socket->sendTextMessage(QStringLiteral("{\"type\":7}"));
    server.socket->sendBinaryMessage(
        R"({"type":"conversation.item.input_audio_transcription.delta","item_id":"a","delta":"hi"})");
    waitForEvents(1);
    EXPECT_EQ(events,
              (QList<RealtimeTranscriptionEvent>{{Kind::transcript, QStringLiteral("hi")}}));
}

TEST_F(RealtimeTranscriptionClientTest, CommitsOnlyAfterAudioAndClosesWithoutAFailure) {
    // Refused because no audio has been appended yet. The count of exactly two frames below shows
    // that the refused commit sent nothing either.
    EXPECT_FALSE(client.commit());
    client.appendAudio(QStringLiteral("AAAA"));
    EXPECT_TRUE(client.commit());
    ASSERT_TRUE(waitUntil([&] { return server.received.size() == 2; }, 5000));
    EXPECT_EQ(server.types(), (QStringList{QStringLiteral("input_audio_buffer.append"),
                                           QStringLiteral("input_audio_buffer.commit")}));
    client.close();
    ASSERT_TRUE(waitUntil([&] { return server.closed; }, 5000));
    EXPECT_EQ(server.closeCode, 1001);
    // Closing from the client's side is not a failure, unlike a connection the server drops, which
    // reports one.
    EXPECT_TRUE(events.isEmpty());
}

TEST(RealtimeTranscriptionClient, SendsFramesQueuedBeforeTheHandshakeInOrder) {
    RealtimeTestServer server;
    RealtimeTranscriptionClient client(QStringLiteral("s"), server.settings());
    client.connectToService();
    // No event loop has run since connectToService, so the handshake can't be complete and these
    // frames have to wait inside the client. Three appends and the commit make the four messages
    // awaited below.
    for (int i = 0; i < 3; ++i)
        client.appendAudio(QString::number(i));
    EXPECT_TRUE(client.commit());
    ASSERT_TRUE(waitUntil([&] { return server.received.size() == 4; }, 5000));
    EXPECT_TRUE(server.received[0].contains(QStringLiteral("\"audio\":\"0\"")));
    EXPECT_TRUE(server.received[2].contains(QStringLiteral("\"audio\":\"2\"")));
    EXPECT_EQ(server.types().last(), QStringLiteral("input_audio_buffer.commit"));
}

TEST(RealtimeTranscriptionClient, ALostConnectionFailsOnce) {
    RealtimeTestServer server;
    RealtimeTranscriptionClient client(QStringLiteral("s"), server.settings());
    QList<RealtimeTranscriptionEvent> events;
    QObject::connect(&client, &RealtimeTranscriptionClient::transcriptionEvent,
                     [&](const RealtimeTranscriptionEvent& event) { events << event; });
    client.connectToService();
    ASSERT_TRUE(waitUntil([&] { return !server.socket.isNull(); }, 5000));
    server.socket->close();
    ASSERT_TRUE(waitUntil([&] { return !events.isEmpty(); }, 5000));
    // Gives a second failure time to turn up; without the pause the count would be checked right
    // after the first.
    QTest::qWait(50);
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(events.first().kind, Kind::failed);
    EXPECT_TRUE(events.first().text.startsWith(QStringLiteral("receive error: ")));
}

TEST(RealtimeSettings, ReachesAnythingButLoopbackOverWss) {
    // Builds the full address from an origin alone; the subprotocol prefix stays empty as it plays
    // no part in it.
    const auto endpoint = [](const char* origin) {
        return RealtimeSettings{QUrl(QString::fromLatin1(origin)), {}}.endpoint().toString();
    };
    EXPECT_EQ(endpoint("ws://127.0.0.1:9000"),
              QStringLiteral("ws://127.0.0.1:9000/v1/realtime?intent=transcription"));
    EXPECT_EQ(endpoint("ws://realtime.example.com"),
              QStringLiteral("wss://realtime.example.com/v1/realtime?intent=transcription"));
    // Any scheme becomes wss once the host isn't loopback, even plain http to a private network
    // address. The explicit port 80 is kept and not swapped for the wss default.
    EXPECT_EQ(endpoint("http://10.0.0.2:80"),
              QStringLiteral("wss://10.0.0.2:80/v1/realtime?intent=transcription"));
    EXPECT_EQ(endpoint("wss://realtime.example.com"),
              QStringLiteral("wss://realtime.example.com/v1/realtime?intent=transcription"));
}

} // namespace
