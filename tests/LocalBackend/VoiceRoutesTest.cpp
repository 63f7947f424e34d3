// The stand-in backend's dictation: the realtime secret and socket, the
// clean-up of a transcript and the transcription of an upload.

#include "BackendCallsTest.h"
#include "RealtimePeer.h"
#include "VoiceService.h"
#include "support/Await.h"

#include <QNetworkRequest>
#include <QWebSocket>
#include <QWebSocketHandshakeOptions>

namespace {

class VoiceRoutesTest : public BackendCallsTest {
protected:
    // A socket to the realtime stand-in, offering `secret`.
    std::unique_ptr<QWebSocket> openSocket(const QString& secret) {
        // The handler is connected before the socket opens, so the greeting cannot slip past it.
        // The caller must keep the returned pointer: destroying the socket ends the connection.
        // The lambda holds `this`, so a socket must not outlive the fixture; as locals of the test
        // body they don't.
        auto socket = std::make_unique<QWebSocket>();
        QObject::connect(socket.get(), &QWebSocket::textMessageReceived,
                         [this](const QString& text) {
                             received << QJsonDocument::fromJson(text.toUtf8()).object();
                         });
        QWebSocketHandshakeOptions options;
        // The secret travels in the handshake's list of subprotocols, joined to a fixed prefix,
        // and not in a header or the query.
        options.setSubprotocols({"realtime", "key-prefix-of-24-chars.." + secret});
        QUrl url(backend.server().realtimeOrigin());
        url.setPath("/v1/realtime");
        url.setQuery("intent=transcription");
        socket->open(QNetworkRequest(url), options);
        return socket;
    }

    void send(QWebSocket& socket, const QJsonObject& message) {
        socket.sendTextMessage(QString::fromUtf8(QJsonDocument(message).toJson()));
    }

    // Every message of every socket a test opens, in order of arrival. Tests with two sockets
    // count across both.
    QList<QJsonObject> received;
};

TEST_F(VoiceRoutesTest, TheRealtimeSocketSendsAWordPerSecondAndThePhraseOnCommit) {
    const std::string token = signIn("voice@example.com");
    const Answer minted = call("POST", "/api/voice/realtime-session", {}, token);
    ASSERT_EQ(minted.status, 200);
    const QString secret = minted.json["clientSecret"].toString();
    EXPECT_GE(secret.size(), 24);
    EXPECT_GT(minted.json["expiresAt"].toInteger(), 0);
    // Each call mints a new secret. This second one is dropped unused, and the first still opens
    // the socket below, so minting again does not cancel an earlier secret.
    EXPECT_NE(call("POST", "/api/voice/realtime-session", {}, token).json["clientSecret"], secret);

    auto socket = openSocket(secret);
    ASSERT_TRUE(waitUntil([&] { return !received.isEmpty(); }, 5000));
    EXPECT_EQ(received.first()["type"], "session.created");
    // 1.5 s of audio in two appends: one word.
    const QString second = QString::fromLatin1(QByteArray(24000 * 2, '\0').toBase64());
    // Samples are two bytes each: 24000 of them make a second, 12000 half of one. The three
    // appends below bring 1 s, 1.5 s and then 2 s in all, so two words are due, the second only
    // when both halves are added together.
    const QString half = QString::fromLatin1(QByteArray(12000 * 2, '\0').toBase64());
    send(*socket, {{"type", "input_audio_buffer.append"}, {"audio", second}});
    send(*socket, {{"type", "input_audio_buffer.append"}, {"audio", half}});
    send(*socket, {{"type", "input_audio_buffer.append"}, {"audio", half}});
    send(*socket, {{"type", "input_audio_buffer.commit"}});
    // Five messages: the greeting, two words, the commit's receipt and the finished transcript.
    // The assertion also guards the indexing below.
    ASSERT_TRUE(waitUntil([&] { return received.size() == 5; }, 5000)) << received.size();
    EXPECT_EQ(received[1]["delta"], "log");
    // A later word brings its own leading space, so a client can join the deltas as they are.
    EXPECT_EQ(received[2]["delta"], " 2");
    EXPECT_EQ(received[3]["type"], "input_audio_buffer.committed");
    EXPECT_EQ(received[4]["type"], "conversation.item.input_audio_transcription.completed");
    // The commit gives the whole phrase, though only two of its three words had been streamed.
    EXPECT_EQ(received[4]["transcript"], "log 2 eggs");
}

TEST_F(VoiceRoutesTest, TheRealtimeSocketRefusesAnUnknownOrExpiredSecret) {
    const std::string token = signIn("voice@example.com");
    const QString secret =
        call("POST", "/api/voice/realtime-session", {}, token).json["clientSecret"].toString();
    for (const QString& offered : {QStringLiteral("made-up"), secret}) {
        // The genuine secret is offered second and unused, so only its age can be the cause of the
        // refusal. The clock must not move before it has been minted.
        if (offered == secret)
            backend.advance(61);
        auto socket = openSocket(offered);
        bool closed = false;
        // Connecting after the open is early enough: the handshake needs the event loop, which
        // first runs inside `waitUntil`.
        QObject::connect(socket.get(), &QWebSocket::disconnected, [&] { closed = true; });
        ASSERT_TRUE(waitUntil([&] { return closed; }, 5000)) << offered.toStdString();
        EXPECT_EQ(socket->closeCode(), QWebSocketProtocol::CloseCodePolicyViolated);
    }
    // Neither socket was greeted before it was closed; the list covers both.
    EXPECT_TRUE(received.isEmpty());
}

TEST_F(VoiceRoutesTest, ASecretOpensOneSessionAndAnOversizedFrameEndsIt) {
    const std::string token = signIn("voice-once@example.com");
    const QString secret =
        call("POST", "/api/voice/realtime-session", {}, token).json["clientSecret"].toString();
    auto first = openSocket(secret);
    ASSERT_TRUE(waitUntil([&] { return !received.isEmpty(); }, 5000));
    EXPECT_EQ(received.first()["type"], "session.created");

    // The same secret again, within its minute: refused.
    auto second = openSocket(secret);
    // The first socket stays open meanwhile, so the refusal is for reuse and not for a session
    // that has ended.
    bool secondClosed = false;
    QObject::connect(second.get(), &QWebSocket::disconnected, [&] { secondClosed = true; });
    ASSERT_TRUE(waitUntil([&] { return secondClosed; }, 5000));
    EXPECT_EQ(second->closeCode(), QWebSocketProtocol::CloseCodePolicyViolated);
    // Still just the first socket's greeting: the refused one was sent nothing.
    EXPECT_EQ(received.size(), 1);

    // A message over the limit ends the session instead of being gathered.
    bool firstClosed = false;
    // This signal can only come if the first session outlived the refusal of the second, so the
    // test proves that too.
    QObject::connect(first.get(), &QWebSocket::disconnected, [&] { firstClosed = true; });
    // One byte over the limit, the smallest message that must be turned away.
    first->sendBinaryMessage(QByteArray(localbackend::RealtimePeer::maxMessageBytes + 1, 'a'));
    ASSERT_TRUE(waitUntil([&] { return firstClosed; }, 5000));
    EXPECT_EQ(first->closeCode(), QWebSocketProtocol::CloseCodeTooMuchData);
}

TEST(VoiceServiceTest, ASecretBelongsToTheAccountThatMintedItAndIsUsedUp) {
    QDateTime now = QDateTime::currentDateTimeUtc();
    // The service reads the time through a reference to `now`, so assigning to `now` moves its
    // clock without any waiting.
    localbackend::VoiceService voice([&now] { return now; }, QStringLiteral("log 2 eggs"));
    const QString ada = voice.mintSession(QStringLiteral("user-ada"))["clientSecret"].toString();
    const QString eve = voice.mintSession(QStringLiteral("user-eve"))["clientSecret"].toString();
    EXPECT_EQ(voice.consumeSecret(eve), QStringLiteral("user-eve"));
    EXPECT_EQ(voice.consumeSecret(eve), std::nullopt);
    // Exactly the lifetime later a secret is already void: the last instant does not count. Ada's
    // was never used, so here it is age and not use that voids it.
    now = now.addSecs(localbackend::VoiceService::secretSeconds);
    EXPECT_EQ(voice.consumeSecret(ada), std::nullopt);
    EXPECT_EQ(voice.consumeSecret(QString()), std::nullopt);
}

TEST_F(VoiceRoutesTest, CleanUpAndTranscriptionAnswerAsTheAppExpects) {
    const std::string token = signIn("voice@example.com");
    // The clean-up trims the ends, raises the first letter and adds a full stop, unless the text
    // already closes with a mark of its own, as "done!" does.
    const std::pair<QString, QString> cleaned[] = {
        {" log 2 eggs ", "Log 2 eggs."}, {"done!", "Done!"}, {"", ""}};
    for (const auto& [text, expected] : cleaned)
        EXPECT_EQ(call("POST", "/api/voice/cleanup", {{"text", text}}, token).json["text"],
                  expected);
    EXPECT_EQ(call("POST", "/api/voice/cleanup", {{"text", "x"}}).status, 401);

    httplib::Client http("127.0.0.1", backend.port());
    const httplib::Headers headers{{"Authorization", "Bearer " + token}};
    // The length of a usual WAV header and 48000 bytes of sound. All bytes are zero, so no sample
    // rate can be read from them: the 1.0 s expected below follows from the size, 48000 / (24000 *
    // 2).
    const std::string wav(44 + 48000, '\0');
    httplib::Result small =
        http.Post("/api/voice/transcribe", headers, {{"audio", wav, "recording.wav", "audio/wav"}});
    ASSERT_TRUE(small);
    EXPECT_EQ(small->status, 200);
    const QJsonObject answer =
        QJsonDocument::fromJson(QByteArray::fromStdString(small->body)).object();
    EXPECT_EQ(answer["text"], "log 2 eggs");
    EXPECT_DOUBLE_EQ(answer["durationSeconds"].toDouble(), 1.0);

    // One byte more than 10 MiB. The upload must still get a proper answer, 413, and not a dropped
    // connection, which would leave the result empty.
    const std::string large(10 * 1024 * 1024 + 1, '\0');
    httplib::Result tooLarge = http.Post("/api/voice/transcribe", headers,
                                         {{"audio", large, "recording.wav", "audio/wav"}});
    ASSERT_TRUE(tooLarge);
    EXPECT_EQ(tooLarge->status, 413);
}

} // namespace
