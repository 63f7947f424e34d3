/*
 * Runs a FakeBackend against a real QNetworkAccessManager, one test for a fixed answer and one for
 * a streamed body. Each test registers its route before sending, then spins waitUntil() so that
 * the client's events are handled while the backend answers from its own thread.
 */
#include "support/FakeBackend.h"

#include "support/Await.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <gtest/gtest.h>

TEST(FakeBackendTest, RecordsRequestsAndAnswersRegisteredRoutes) {
    FakeBackend backend;
    backend.on("POST", "/api/x", FakeBackend::Response::json(201, "{\"ok\":true}"));
    QNetworkAccessManager network;
    // The query holds an encoded ampersand: `target` must keep "%26" as sent, while the parsed
    // `query` must give "&" for "b".
    QNetworkRequest request(backend.baseUrl().resolved(QUrl(QStringLiteral("/api/x?a=1&b=%26"))));
    request.setRawHeader("X-Test", "yes");
    QNetworkReply* reply = network.post(request, QByteArray("body"));
    ASSERT_TRUE(waitUntil([&] { return reply->isFinished(); }));
    EXPECT_EQ(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 201);
    EXPECT_EQ(reply->readAll(), "{\"ok\":true}");
    const auto requests = backend.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].target, "/api/x?a=1&b=%26");
    EXPECT_EQ(requests[0].query.find("b")->second, "&");
    EXPECT_EQ(requests[0].header("x-test"), "yes");
    EXPECT_EQ(requests[0].body, "body");
    delete reply;
}

TEST(FakeBackendTest, StreamsPiecesAsTheTestWritesThem) {
    FakeBackend backend;
    FakeBackend::Stream stream = backend.onStream("GET", "/stream");
    QNetworkAccessManager network;
    QNetworkReply* reply =
        network.get(QNetworkRequest(backend.baseUrl().resolved(QUrl("/stream"))));
    QByteArray received;
    QObject::connect(reply, &QIODevice::readyRead, [&] { received += reply->readAll(); });
    // The first piece ends between "\r" and "\n". Waiting for it before writing the rest proves
    // that a piece is delivered while the body is still open.
    stream.write("data: a\r");
    ASSERT_TRUE(waitUntil([&] { return received == "data: a\r"; }));
    stream.write("\ndata: b\n\n");
    stream.finish();
    ASSERT_TRUE(waitUntil([&] { return reply->isFinished(); }));
    received += reply->readAll();
    EXPECT_EQ(received, "data: a\r\ndata: b\n\n");
    delete reply;
}
