/*
 * Runs the client's image upload and image fetch against a fake HTTP server and checks both ends:
 * the request as the server received it, and the key, bytes or APIError the caller gets. A typical
 * test sets an answer on backend, calls api through await or errorOf, then reads
 * backend.requests() and the captured log lines. One test uses a plain TCP server instead, to see
 * the body before anything parses it. Uploads and fetches have different rules for status, body,
 * redirects and logging, so each has its own tests.
 */
#include "net/APIClient.h"
#include "net/KeychainStore.h"
#include "support/Await.h"
#include "support/BackendFixture.h"
#include "support/FakeBackend.h"
#include "support/LogCapture.h"
#include "support/QtPrinters.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

namespace {

// Has to equal the category the client logs under. With a wrong name texts() would find nothing,
// and the checks that a call logs no line would pass without testing anything.
const QString kCategory = QStringLiteral("com.kolvane.app.APIClient");

class APIClientImageTest : public ::testing::Test, public BackendFixture {
protected:
    // The client refuses both upload and fetch without a session, so one must exist before the
    // first call. The token comes back in the checks for "Bearer tok-7".
    APIClientImageTest() { signIn(QStringLiteral("tok-7"), QStringLiteral("user-1")); }
    // This body runs before the base classes are destroyed, so idle connections are dropped while
    // network and the fake backend still exist.
    ~APIClientImageTest() override { network.clearConnectionCache(); }

    QStringList logLines() const { return log.texts(kCategory); }

    LogCapture log;
};

} // namespace

TEST_F(APIClientImageTest, UploadsOneJpegPartAndReturnsItsKey) {
    backend.on("POST", "/api/uploads/image",
               FakeBackend::Response::json(201, R"({"key":"u/1 2"})"));
    // Image bytes with line breaks and dashes in them go through untouched.
    const QByteArray image("\xff\xd8\r\n--Boundary-\r\n\x00\xff", 14);

    EXPECT_EQ(await(api.uploadImage(image, QStringLiteral("photo.jpg"))), "u/1 2");
    EXPECT_EQ(await(api.uploadImage(QByteArray(), QStringLiteral("photo.jpg"))), "u/1 2");

    const auto requests = backend.requests();
    ASSERT_EQ(requests.size(), 2u);
    QStringList boundaries;
    for (std::size_t i = 0; i < 2; ++i) {
        const FakeBackend::Request& request = requests[i];
        const QByteArray data = i == 0 ? image : QByteArray();
        // The boundary is a fixed word and a UUID in upper-case hex, 45 characters in all. The
        // anchors also rule out quotes or further parameters in the header.
        const QRegularExpressionMatch match =
            QRegularExpression(
                QStringLiteral("^multipart/form-data; boundary=(Boundary-[0-9A-F]{8}-"
                               "[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12})$"))
                .match(QString::fromStdString(request.header("Content-Type")));
        ASSERT_TRUE(match.hasMatch()) << request.header("Content-Type");
        boundaries << match.captured(1);
        // The server takes the body apart: one part, exactly as sent, and
        // nothing else (the fixed framing is 198 bytes with this name).
        ASSERT_EQ(request.parts.size(), 1u);
        const FakeBackend::Request::Part& part = request.parts[0];
        EXPECT_EQ(part.name, "image");
        EXPECT_EQ(part.filename, "photo.jpg");
        EXPECT_EQ(part.contentType, "image/jpeg");
        EXPECT_EQ(QByteArray::fromStdString(part.content), data);
        // The length covers the framing as well as the image: 14 image bytes give 212, and the
        // empty image, which is sent and not refused, gives 198. A longer file name would raise
        // the constant by one for each byte.
        EXPECT_EQ(request.header("Content-Length"), std::to_string(data.size() + 198));
        EXPECT_EQ(request.path, "/api/uploads/image");
        EXPECT_EQ(request.header("Accept"), "application/json");
        EXPECT_EQ(request.header("Origin"), backend.baseUrl().toString().toStdString());
        EXPECT_EQ(request.header("Authorization"), "Bearer tok-7");
    }
    // Two uploads through the same client must not share a boundary, so it cannot be made once and
    // kept.
    EXPECT_NE(boundaries[0], boundaries[1]);
    EXPECT_TRUE(logLines().isEmpty());
}

// The exact bytes of one request as they arrive on the wire, answered 200
// with a key.
QByteArray rawUpload(QNetworkAccessManager& network, KeychainStore& keychain,
                     const QByteArray& image) {
    // The server's handlers belong to the calling thread, so they run only while await below turns
    // the event loop. What is returned in the end is the body alone, cut off after the blank line
    // that ends the headers.
    QTcpServer server;
    EXPECT_TRUE(server.listen(QHostAddress::LocalHost));
    QByteArray received;
    QObject::connect(&server, &QTcpServer::newConnection, &server, [&] {
        QTcpSocket* socket = server.nextPendingConnection();
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [&received, socket] {
            // A request can arrive in several pieces, so each readyRead appends to received and
            // looks at the whole again. Nothing is answered until the headers have ended and the
            // body has reached its announced length.
            received += socket->readAll();
            const qsizetype headerEnd = received.indexOf("\r\n\r\n");
            if (headerEnd < 0)
                return;
            const QRegularExpressionMatch length =
                QRegularExpression(QStringLiteral("\r\ncontent-length: *(\\d+)"),
                                   QRegularExpression::CaseInsensitiveOption)
                    .match(QString::fromLatin1(received.left(headerEnd)));
            // The 4 is the length of the blank line's "\r\n\r\n", where headerEnd points at the
            // start. A body of 206 bytes is therefore complete once received holds headerEnd + 210
            // bytes.
            if (!length.hasMatch() || received.size() - headerEnd - 4 < length.captured(1).toInt())
                return;
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
                          "Content-Length: 11\r\nConnection: close\r\n\r\n{\"key\":\"k\"}");
            socket->disconnectFromHost();
        });
    });
    APIClient raw(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(server.serverPort())), &keychain,
                  &network);
    EXPECT_EQ(await(raw.uploadImage(image, QStringLiteral("photo.jpg"))), "k");
    return received.mid(received.indexOf("\r\n\r\n") + 4);
}

TEST_F(APIClientImageTest, TheUploadBodyIsExactOnTheWire) {
    // The length is given because the last byte is zero: built from the literal alone, the array
    // would stop before it and hold 7 bytes.
    const QByteArray image("\xff\xd8\r\n--x\x00", 8);
    const QByteArray body = rawUpload(network, keychain, image);
    // The boundary differs from run to run, so it is read from the first line and then used to
    // build the expected body. That line takes 49 bytes (2 dashes, 45 for the boundary, 2 for the
    // line break), within the 60 looked at.
    const QRegularExpressionMatch boundary =
        QRegularExpression(QStringLiteral("^--(Boundary-[0-9A-F-]{36})\r\n"))
            .match(QString::fromLatin1(body.left(60)));
    ASSERT_TRUE(boundary.hasMatch());
    const QByteArray b = boundary.captured(1).toLatin1();
    EXPECT_EQ(body, "--" + b +
                        "\r\nContent-Disposition: form-data; name=\"image\"; "
                        "filename=\"photo.jpg\"\r\nContent-Type: image/jpeg\r\n\r\n" +
                        image + "\r\n--" + b + "--\r\n");
    EXPECT_EQ(body.size(), image.size() + 198);
}

TEST_F(APIClientImageTest, UploadFailuresByStatus) {
    using C = APIError::Case;
    struct Row {
        FakeBackend::Response answer;
        C expected;
        std::optional<QString> body;
        QStringList log;
    };
    // 413 has a kind of its own and, like 401, writes no log line. Error codes are not mapped for
    // an upload: invalid_email stays a server error and shows up only in the body and the log.
    // Bytes that are not UTF-8 leave the error without a body, while an empty answer is kept as an
    // empty string; the log counts the raw bytes either way.
    const Row rows[] = {
        {{413, {}, "too big"}, C::payloadTooLarge, {}, {}},
        {{401, {}, ""}, C::unauthorized, {}, {}},
        {{500, {}, "\xff\xfe"},
         C::server,
         std::nullopt,
         {"image upload server 500: error: none, body: 2 bytes"}},
        {{500, {}, ""},
         C::server,
         QString(""),
         {"image upload server 500: error: none, body: 0 bytes"}},
        {{400, {}, R"({"error":"invalid_email"})"},
         C::server,
         QString(R"({"error":"invalid_email"})"),
         {"image upload server 400: error: invalid_email, body: 25 bytes"}},
        // A success without a key is a body that does not read.
        {{204, {}, ""}, C::decoding, {}, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.answer.status);
        backend.on("POST", "/api/uploads/image", row.answer);
        log.clear();
        const std::optional<APIError> error =
            errorOf<APIError>(api.uploadImage("jpeg", QStringLiteral("photo.jpg")));
        ASSERT_TRUE(error);
        EXPECT_EQ(error->kind(), row.expected);
        if (row.expected == C::server) {
            EXPECT_EQ(error->status(), row.answer.status);
            EXPECT_EQ(error->body(), row.body);
            EXPECT_EQ(logLines(), row.log);
        } else if (row.expected == C::decoding) {
            ASSERT_EQ(logLines().size(), 1);
            EXPECT_TRUE(logLines()[0].startsWith("decode error for ImageUploadResponse: "));
        } else {
            EXPECT_TRUE(logLines().isEmpty());
        }
    }
    EXPECT_EQ(APIError::payloadTooLarge().errorDescription(),
              "Recording is too long. Try a shorter clip.");
}

TEST_F(APIClientImageTest, FileNamesThatWouldBreakThePartHeaderAreRefused) {
    // A quote would end the quoted file name and a line break would end the header line, so the
    // third name could add a header of its own. The client reports invalidURL before anything is
    // sent.
    for (const QString& name : {QStringLiteral("a\".jpg"), QStringLiteral("a\r.jpg"),
                                QStringLiteral("a\nContent-Type: text/html")}) {
        const std::optional<APIError> error = errorOf<APIError>(api.uploadImage("jpeg", name));
        ASSERT_TRUE(error);
        EXPECT_EQ(error->kind(), APIError::Case::invalidURL);
    }
    EXPECT_EQ(backend.requestCount(), 0u);
}

TEST_F(APIClientImageTest, FetchesByKeyWithTheKeyEscapedForTheQuery) {
    backend.on("GET", "/api/uploads/img", FakeBackend::Response{200, {}, "\x89PNG"});
    struct Row {
        QString reference;
        std::string target;
    };
    // The prefix is taken off only at the very start, so the fourth reference keeps it as part of
    // the key. A percent sign is escaped like the other reserved characters of the fifth row:
    // "h%20" goes out as "h%2520" and decodes to "h%20" again. The characters of the sixth row
    // pass as they are, and other text is escaped as UTF-8.
    const Row rows[] = {
        {"r2://abc", "/api/uploads/img?key=abc"},
        {"abc", "/api/uploads/img?key=abc"},
        {"r2://", "/api/uploads/img?key="},
        {"xr2://abc", "/api/uploads/img?key=xr2:%2F%2Fabc"},
        {"r2://a/b+c=d&e?f#g h%20", "/api/uploads/img?key=a%2Fb%2Bc%3Dd%26e%3Ff%23g%20h%2520"},
        {"r2://-._~!$'()*,;:@", "/api/uploads/img?key=-._~!$'()*,;:@"},
        {QStringLiteral("r2://\u00e9"), "/api/uploads/img?key=%C3%A9"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(await(api.fetchImage(row.reference)), "\x89PNG");
    const auto requests = backend.requests();
    ASSERT_EQ(requests.size(), std::size(rows));
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        EXPECT_EQ(requests[i].target, rows[i].target) << rows[i].reference.toStdString();
        EXPECT_EQ(requests[i].header("Authorization"), "Bearer tok-7");
        EXPECT_EQ(requests[i].header("Origin"), backend.baseUrl().toString().toStdString());
        EXPECT_FALSE(requests[i].hasHeader("Accept"));
    }
}

TEST_F(APIClientImageTest, FetchFailuresCarryNoBodyAndAreNotLogged) {
    using C = APIError::Case;
    struct Row {
        int status;
        C expected;
    };
    // 413 has no special kind here, unlike in the upload. For the server rows body() is absent
    // although the backend sent "details".
    const Row rows[] = {
        {413, C::server}, {404, C::server}, {500, C::server}, {401, C::unauthorized}};
    for (const Row& row : rows) {
        backend.on("GET", "/api/uploads/img", FakeBackend::Response{row.status, {}, "details"});
        const std::optional<APIError> error = errorOf<APIError>(api.fetchImage("r2://k"));
        ASSERT_TRUE(error);
        EXPECT_EQ(error->kind(), row.expected);
        if (row.expected == C::server) {
            EXPECT_EQ(error->status(), row.status);
            EXPECT_EQ(error->body(), std::nullopt);
        }
    }
    // An empty success is not an error: the caller gets an empty array. The log is not cleared
    // between rows, so the last check covers every fetch of this test.
    backend.on("GET", "/api/uploads/img", FakeBackend::Response{204, {}, ""});
    EXPECT_TRUE(await(api.fetchImage("r2://k")).isEmpty());
    EXPECT_TRUE(logLines().isEmpty());
}

TEST_F(APIClientImageTest, ARedirectedFetchLeavesTheTokenBehind) {
    FakeBackend elsewhere;
    elsewhere.on("GET", "/cdn/k", FakeBackend::Response{200, {}, "bytes"});
    const std::string cdn = elsewhere.baseUrl().toString().toStdString() + "/cdn/k";
    // The first hop stays on the same origin and the second leaves it. The fetch follows both, and
    // Origin still names the first backend at the end.
    backend.on("GET", "/api/uploads/img",
               FakeBackend::Response{302, {{"Location", "/api/hop"}}, ""});
    backend.on("GET", "/api/hop", FakeBackend::Response{307, {{"Location", cdn}}, ""});

    EXPECT_EQ(await(api.fetchImage("r2://k")), "bytes");

    const auto first = backend.requests();
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[0].header("Authorization"), "Bearer tok-7");
    // Every redirect drops the token, even one to the same origin.
    EXPECT_FALSE(first[1].hasHeader("Authorization"));
    ASSERT_EQ(elsewhere.requestCount(), 1u);
    const FakeBackend::Request landed = elsewhere.requests()[0];
    EXPECT_FALSE(landed.hasHeader("Authorization"));
    EXPECT_EQ(landed.header("Origin"), backend.baseUrl().toString().toStdString());
    // elsewhere is destroyed at the end of this test, before the fixture's destructor runs, so its
    // idle connection has to be dropped here.
    network.clearConnectionCache();
}

TEST_F(APIClientImageTest, ARedirectToALocalFileIsNotFollowed) {
    // The file exists and has content, so a client that followed the redirect would return its
    // bytes instead of an error and the test would notice.
    const QString file = sandbox.path(QStringLiteral("private.txt"));
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write("private");
    out.close();
    backend.on("GET", "/api/uploads/img",
               FakeBackend::Response{
                   302, {{"Location", QUrl::fromLocalFile(file).toString().toStdString()}}, ""});
    const std::optional<APIError> error = errorOf<APIError>(api.fetchImage("k"));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), APIError::Case::server);
    EXPECT_EQ(error->status(), 302);
}

TEST_F(APIClientImageTest, ABasePathIsReplacedByTheUploadAndKeptByTheFetch) {
    APIClient based(QUrl(backend.baseUrl().toString() + QStringLiteral("/v2")), &keychain,
                    &network);
    backend.on("POST", "/api/uploads/image", FakeBackend::Response::json(200, R"({"key":"k"})"));
    backend.on("GET", "/v2/api/uploads/img", FakeBackend::Response{200, {}, "img"});
    EXPECT_EQ(await(based.uploadImage("jpeg", QStringLiteral("photo.jpg"))), "k");
    EXPECT_EQ(await(based.fetchImage("r2://k")), "img");
    const auto requests = backend.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].target, "/api/uploads/image");
    EXPECT_EQ(requests[1].target, "/v2/api/uploads/img?key=k");
}

TEST_F(APIClientImageTest, WithoutASessionNothingIsSent) {
    // A null array means no session file at all; other contents are written in its place. Both
    // must end as unauthorized.
    for (const QByteArray& contents : {QByteArray(), QByteArray("not json")}) {
        keychain.remove();
        if (!contents.isNull()) {
            // out closes at the end of this block, so the contents are in the file before the
            // client reads it.
            QFile out(QUrl(keychain.sessionFileURL()).toLocalFile());
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(contents);
        }
        const std::optional<APIError> upload =
            errorOf<APIError>(api.uploadImage("jpeg", QStringLiteral("photo.jpg")));
        ASSERT_TRUE(upload);
        EXPECT_EQ(upload->kind(), APIError::Case::unauthorized);
        const std::optional<APIError> fetch = errorOf<APIError>(api.fetchImage("r2://k"));
        ASSERT_TRUE(fetch);
        EXPECT_EQ(fetch->kind(), APIError::Case::unauthorized);
    }
    EXPECT_EQ(backend.requestCount(), 0u);
}

TEST_F(APIClientImageTest, TransportFailuresAreLoggedForTheUploadOnly) {
    QUrl closed;
    {
        // The backend lives just long enough to give an address; once it is gone, its port is
        // closed and both transfers below fail.
        FakeBackend gone;
        closed = gone.baseUrl();
    }
    APIClient offline(closed, &keychain, &network);
    const std::optional<APIError> upload =
        errorOf<APIError>(offline.uploadImage("jpeg", QStringLiteral("photo.jpg")));
    ASSERT_TRUE(upload);
    EXPECT_EQ(upload->kind(), APIError::Case::transport);
    EXPECT_EQ(logLines(),
              QStringList{QStringLiteral("image upload transport error: ") + upload->underlying()});

    log.clear();
    const std::optional<APIError> fetch = errorOf<APIError>(offline.fetchImage("k"));
    ASSERT_TRUE(fetch);
    EXPECT_EQ(fetch->kind(), APIError::Case::transport);
    EXPECT_FALSE(fetch->underlying().isEmpty());
    EXPECT_TRUE(logLines().isEmpty());
}
