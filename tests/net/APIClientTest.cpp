/*
 * Checks how the client turns an endpoint into an HTTP request and turns the answer, or the lack
 * of one, into a Response, a decoded value or an APIError. Tests set answers on the fixture's
 * backend, pass an endpoint to send() or request(), and compare the result with the requests
 * received and the lines logged. send() judges the path, the session and the status; request()
 * adds decoding. The fixture sets up no session, so a test that needs a token calls signIn()
 * first. Failure lines may carry error codes, places and lengths, but not the text of the body.
 */
#include "net/APIClient.h"

#include "auth/AuthError.h"
#include "net/KeychainStore.h"
#include "net/RestMutationSignal.h"
#include "platform/FileSystemError.h"
#include "support/AppDataSandbox.h"
#include "support/Await.h"
#include "support/BackendFixture.h"
#include "support/FakeBackend.h"
#include "support/LogCapture.h"
#include "support/QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

const QString kCategory = QStringLiteral("com.kolvane.app.APIClient");

// Authorization is on by default, so a test that has not signed in must pass false, or its request
// stops as unauthorized before it is sent.
EndpointRequest route(const QString& path, HTTPMethod method = HTTPMethod::GET,
                      bool requiresAuth = true) {
    EndpointRequest endpoint;
    endpoint.path = path;
    endpoint.method = method;
    endpoint.requiresAuth = requiresAuth;
    return endpoint;
}

class APIClientTest : public ::testing::Test, public BackendFixture {
protected:
    // This name hides the two-argument signIn of the base class, so that one has to be called with
    // its qualifier.
    void signIn(const QString& token = QStringLiteral("tok-1")) {
        BackendFixture::signIn(token, QStringLiteral("user-1"));
    }
    QStringList logLines() const { return log.texts(kCategory); }

    // A second name for the fixture's own client, not another client: a setting changed through
    // it, such as the transfer timeout, is changed on api.
    APIClient& client = api;
    LogCapture log;
};

} // namespace

TEST_F(APIClientTest, ClassifiesEveryStatusAndErrorCode) {
    using C = APIError::Case;
    // errorBody is compared only for server errors. The other kinds leave it and the log list
    // empty, and an empty log list still asserts that nothing was written.
    struct Row {
        int status;
        std::string body;
        C expected;
        QString message;
        // For server: the body the error carries (absent when not UTF-8).
        std::optional<QString> errorBody;
        // The log lines the call writes.
        QStringList log;
        // Set only by the invalid_code rows that map to emailCodeInvalid. A value of 0 still
        // counts as set, so those rows are checked as well.
        std::optional<qint64> attemptsLeft = std::nullopt;
    };
    const std::string longBody(2000, 'x');
    const QString longText = QString::fromStdString(longBody);
    // A known code counts only together with its status: expired with 410 is an expired link,
    // expired with 400 a server error. The log reads the code separately and names a known one
    // even when the pair does not match or attemptsLeft spoils the mapping. An unknown code, also
    // one that differs in case or by a space, is logged as none. For invalid_code, a missing or
    // null attemptsLeft counts as 0. The 401 row is unauthorized although its code has a meaning
    // with 400.
    const Row rows[] = {
        {400, R"({"error":"invalid_email"})", C::emailInvalid, "Enter a valid email.", {}, {}},
        {400,
         R"({"error":"invalid_token"})",
         C::emailMagicLinkInvalidToken,
         "Link or code expired. Request a new one.",
         {},
         {}},
        {400,
         R"({"error":"invalid_code","attemptsLeft":1})",
         C::emailCodeInvalid,
         "Wrong code. 1 tries left.",
         {},
         {},
         1},
        {400,
         R"({"error":"invalid_code"})",
         C::emailCodeInvalid,
         "Wrong code. 0 tries left.",
         {},
         {},
         0},
        {400,
         R"({"error":"invalid_code","attemptsLeft":null})",
         C::emailCodeInvalid,
         "Wrong code. 0 tries left.",
         {},
         {},
         0},
        {400,
         R"({"error":"code_invalidated"})",
         C::emailCodeInvalidated,
         "Too many wrong codes. Request a new email.",
         {},
         {}},
        {409,
         R"({"error":"already_used"})",
         C::emailMagicLinkAlreadyUsed,
         "Already signed in.",
         {},
         {}},
        {410,
         R"({"error":"expired","message":"gone"})",
         C::emailMagicLinkExpired,
         "Link or code expired. Request a new one.",
         {},
         {}},
        {429,
         R"({"error":"rate_limited","reset":1700000000})",
         C::rateLimited,
         "Too many requests. Try again in a moment.",
         {},
         {}},
        // Only the exact pairs map; anything else is a plain server error.
        {400,
         R"({"error":"expired"})",
         C::server,
         "Server error (400).",
         R"({"error":"expired"})",
         {"server 400: error: expired, body: 19 bytes"}},
        {409,
         R"({"error":"invalid_code"})",
         C::server,
         "Server error (409).",
         R"({"error":"invalid_code"})",
         {"server 409: error: invalid_code, body: 24 bytes"}},
        {410,
         R"({"error":"rate_limited"})",
         C::server,
         "Server error (410).",
         R"({"error":"rate_limited"})",
         {"server 410: error: rate_limited, body: 24 bytes"}},
        {400,
         R"({"error":"Invalid_Email"})",
         C::server,
         "Server error (400).",
         R"({"error":"Invalid_Email"})",
         {"server 400: error: none, body: 25 bytes"}},
        {400,
         R"({"error":"invalid_email "})",
         C::server,
         "Server error (400).",
         R"({"error":"invalid_email "})",
         {"server 400: error: none, body: 26 bytes"}},
        {429,
         R"({"error":"slow_down"})",
         C::server,
         "Server error (429).",
         R"({"error":"slow_down"})",
         {"server 429: error: none, body: 21 bytes"}},
        // A count that is not a whole number spoils the body, whatever the code.
        {409,
         R"({"error":"already_used","attemptsLeft":"2"})",
         C::server,
         "Server error (409).",
         R"({"error":"already_used","attemptsLeft":"2"})",
         {"server 409: error: already_used, body: 43 bytes"}},
        {410,
         R"({"error":"expired","attemptsLeft":1.5})",
         C::server,
         "Server error (410).",
         R"({"error":"expired","attemptsLeft":1.5})",
         {"server 410: error: expired, body: 38 bytes"}},
        {400,
         "",
         C::server,
         "Server error (400).",
         QString(""),
         {"server 400: error: none, body: 0 bytes"}},
        {400,
         "<html>bad</html>",
         C::server,
         "Server error (400).",
         QString("<html>bad</html>"),
         {"server 400: error: none, body: 16 bytes"}},
        {429,
         R"(["rate_limited"])",
         C::server,
         "Server error (429).",
         QString(R"(["rate_limited"])"),
         {"server 429: error: none, body: 16 bytes"}},
        {403,
         R"({"error":"invalid_email"})",
         C::server,
         "Server error (403).",
         R"({"error":"invalid_email"})",
         {"server 403: error: invalid_email, body: 25 bytes"}},
        {401, R"({"error":"invalid_token"})", C::unauthorized, "Sign-in expired.", {}, {}},
        // A redirect that the network layer does not follow reaches the caller.
        {300,
         "choose",
         C::server,
         "Server error (300).",
         QString("choose"),
         {"server 300: error: none, body: 6 bytes"}},
        {500,
         "",
         C::server,
         "Server error (500).",
         QString(""),
         {"server 500: error: none, body: 0 bytes"}},
        {500,
         "\xff\xfe\x80 not utf-8",
         C::server,
         "Server error (500).",
         std::nullopt,
         {"server 500: error: none, body: 13 bytes"}},
        {503,
         "down",
         C::server,
         "Server error (503).",
         QString("down"),
         {"server 503: error: none, body: 4 bytes"}},
        // The log line tells the body by its length; the error keeps it whole.
        {502,
         longBody,
         C::server,
         "Server error (502).",
         longText,
         {"server 502: error: none, body: 2000 bytes"}},
    };
    signIn();
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.status << " " << row.body.substr(0, 60));
        // Setting the same method and path again must replace the answer of the row before. The
        // log is emptied too, or earlier lines would count against this row.
        backend.on("GET", "/api/status", FakeBackend::Response::json(row.status, row.body));
        log.clear();
        const std::optional<APIError> error = errorOf<APIError>(client.send(route("/api/status")));
        ASSERT_TRUE(error);
        EXPECT_EQ(error->kind(), row.expected) << toString(error->kind()).toStdString();
        EXPECT_EQ(error->errorDescription(), row.message);
        if (row.expected == C::server) {
            EXPECT_EQ(error->status(), row.status);
            EXPECT_EQ(error->body(), row.errorBody);
        }
        if (row.attemptsLeft) {
            EXPECT_EQ(error->attemptsLeft(), *row.attemptsLeft);
        }
        // The rate_limited row sends a reset of 1700000000, and the error still carries no reset
        // time.
        if (row.expected == C::rateLimited) {
            EXPECT_EQ(error->resetTimestamp(), std::nullopt);
        }
        EXPECT_EQ(logLines(), row.log);
        // The level matters as well as the text: the lines these rows produce must all be
        // critical.
        for (const LogCapture::Line& line : log.lines(kCategory))
            EXPECT_EQ(line.type, QtCriticalMsg);
    }
}

TEST_F(APIClientTest, ReturnsSuccessfulAnswersWhole) {
    signIn();
    backend.on("DELETE", "/api/entries/1", FakeBackend::Response{204, {}, ""});
    // The token header is set in lower case here and asked for in mixed case below, which works
    // only if names are compared without regard to case.
    backend.on(
        "POST", "/api/auth/sign-in/email",
        FakeBackend::Response{201,
                              {{"Content-Type", "application/json"}, {"set-auth-token", "fresh"}},
                              R"({"ok":true})"});

    const APIClient::Response empty =
        await(client.send(route("/api/entries/1", HTTPMethod::DELETE)));
    EXPECT_EQ(empty.status, 204);
    EXPECT_TRUE(empty.body.isEmpty());

    const APIClient::Response signedIn =
        await(client.send(route("/api/auth/sign-in/email", HTTPMethod::POST, false)));
    EXPECT_EQ(signedIn.status, 201);
    EXPECT_EQ(signedIn.body, R"({"ok":true})");
    EXPECT_EQ(signedIn.header("Set-Auth-Token"), "fresh");
    EXPECT_TRUE(logLines().isEmpty());
}

TEST_F(APIClientTest, BuildsRequestsAsTheBackendExpects) {
    signIn(QStringLiteral("tok-42"));
    backend.on("GET", "/api/chat/day-state", FakeBackend::Response::json(200, "{}"));
    backend.on("POST", "/api/search", FakeBackend::Response::json(200, "{}"));
    const QString origin = backend.baseUrl().toString();

    await(client.send(route(QStringLiteral("/api/chat/day-state"))));

    EndpointRequest search = route(QStringLiteral("/api/search"), HTTPMethod::POST, false);
    // A body is what brings the JSON Content-Type: the GET above has none and sends no such
    // header.
    search.body = QByteArray(R"({"q":"oats"})");
    // Typed text cannot add parameters or end the query.
    search.query = {{QStringLiteral("date"), QStringLiteral("2025-03-01")},
                    {QStringLiteral("q"), QStringLiteral("a&b=c#d+e f%g")},
                    {QStringLiteral("flag"), std::nullopt}};
    await(client.send(search));

    const auto requests = backend.requests();
    ASSERT_EQ(requests.size(), 2u);
    const FakeBackend::Request& get = requests[0];
    EXPECT_EQ(get.method, "GET");
    EXPECT_EQ(get.target, "/api/chat/day-state");
    EXPECT_FALSE(get.hasHeader("Content-Type"));
    EXPECT_EQ(get.header("Accept"), "application/json");
    EXPECT_EQ(get.header("Origin"), origin.toStdString());
    EXPECT_EQ(get.header("Authorization"), "Bearer tok-42");

    const FakeBackend::Request& post = requests[1];
    EXPECT_EQ(post.method, "POST");
    // The value a&b=c#d+e f%g becomes a%26b%3Dc%23d%2Be%20f%25g. The plus is escaped because form
    // decoding reads a bare one as a space. A parameter without a value is sent as its name with
    // no equals sign, and the order of the list is kept.
    EXPECT_EQ(post.target, "/api/search?date=2025-03-01&q=a%26b%3Dc%23d%2Be%20f%25g&flag");
    EXPECT_EQ(post.header("Content-Type"), "application/json");
    EXPECT_EQ(post.header("Accept"), "application/json");
    EXPECT_EQ(post.header("Origin"), origin.toStdString());
    // Not asked for, so not sent, although a session exists.
    EXPECT_FALSE(post.hasHeader("Authorization"));
    EXPECT_EQ(post.body, R"({"q":"oats"})");
}

TEST_F(APIClientTest, SendsEachMethodAndKeepsEscapedIdsInThePath) {
    signIn();
    // The caller escapes an id before putting it in a path: a/b?c d becomes a%2Fb%3Fc%20d, so its
    // slash and question mark cannot split the path or start a query. The client must then leave
    // the path as it is; escaping it again would turn %2F into %252F.
    const QString id = *EndpointRequest::pathSegment(QStringLiteral("a/b?c d"));
    const QString path = QStringLiteral("/api/chat/threads/") + id + QStringLiteral("/messages");
    for (HTTPMethod method :
         {HTTPMethod::GET, HTTPMethod::POST, HTTPMethod::PUT, HTTPMethod::DELETE}) {
        // The fake backend is given the path unescaped, so a match shows what the id decodes to,
        // while the check on target below shows how it was sent.
        backend.on(toString(method).toStdString(), "/api/chat/threads/a/b?c d/messages",
                   FakeBackend::Response::json(200, "{}"));
        await(client.send(route(path, method)));
    }
    const auto requests = backend.requests();
    ASSERT_EQ(requests.size(), 4u);
    const char* methods[] = {"GET", "POST", "PUT", "DELETE"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(requests[i].method, methods[i]);
        EXPECT_EQ(requests[i].target, "/api/chat/threads/a%2Fb%3Fc%20d/messages");
        // A method without a body sends no Content-Type, whatever the verb;
        // only a GET goes without a length.
        EXPECT_FALSE(requests[i].hasHeader("Content-Type"));
        // A header that was not sent reads as an empty string here, so the GET expects "" and the
        // other three methods "0".
        EXPECT_EQ(requests[i].header("Content-Length"), i == 0 ? "" : "0");
        EXPECT_TRUE(requests[i].body.empty());
    }
}

TEST_F(APIClientTest, RefusesPathsOutsideTheApiWithoutSending) {
    signIn();
    // The paths miss the rule in different ways: "/apix" starts with /api but goes on within the
    // same segment, "api/x" has no leading slash, and the last is a complete URL that would take
    // the request, and the token with it, to another host.
    for (const QString& path :
         {QString(), QStringLiteral("/"), QStringLiteral("api/x"), QStringLiteral("/apix"),
          QStringLiteral("https://evil.example/api/x")}) {
        SCOPED_TRACE(path.toStdString());
        const std::optional<APIError> error = errorOf<APIError>(client.send(route(path)));
        ASSERT_TRUE(error);
        EXPECT_EQ(error->kind(), APIError::Case::invalidURL);
        EXPECT_EQ(error->errorDescription(), "Bad request URL.");
    }
    EXPECT_EQ(backend.requestCount(), 0u);
    EXPECT_TRUE(logLines().isEmpty());
}

TEST_F(APIClientTest, SessionFileProblemsStopTheRequestBeforeItIsSent) {
    const QString file = QUrl(keychain.sessionFileURL()).toLocalFile();
    // The session file is written directly, past the keychain, to put broken contents in it. A
    // failed open ends only this lambda, because ASSERT returns from the function it stands in.
    const auto write = [&](const QByteArray& bytes) {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(bytes);
    };
    // fileSystemError tells which of two exceptions is expected: a missing or malformed session
    // gives an APIError of kind unauthorized, while a file that cannot be read gives a
    // FileSystemError that passes through the client to the caller.
    struct Row {
        const char* name;
        std::function<void()> arrange;
        bool fileSystemError;
    };
    const Row rows[] = {
        {"no session file", [] {}, false},
        {"invalid JSON", [&] { write("{\"token\":"); }, false},
        {"empty file", [&] { write(""); }, false},
        {"no userId", [&] { write(R"({"token":"t"})"); }, false},
        {"isGuest not a boolean", [&] { write(R"({"token":"t","userId":"u","isGuest":1})"); },
         false},
        // Something is there but cannot be read: that is not "signed out".
        {"unreadable", [&] { QDir().mkpath(file); }, true},
    };
    // A good answer is ready, so a request that went out by mistake would succeed and leave no
    // error to find.
    backend.on("GET", "/api/profile", FakeBackend::Response::json(200, "{}"));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The session path may hold a file or, for the unreadable case, a directory, which makes
        // opening it as a file fail. Each needs its own call to remove it, and every row must
        // start with nothing there.
        QFile::remove(file);
        QDir(file).removeRecursively();
        row.arrange();
        bool sawFileSystemError = false;
        std::optional<APIError> error;
        try {
            await(client.send(route(QStringLiteral("/api/profile"))));
        } catch (const APIError& e) {
            error = e;
        } catch (const FileSystemError&) {
            sawFileSystemError = true;
        }
        EXPECT_EQ(sawFileSystemError, row.fileSystemError);
        if (!row.fileSystemError) {
            ASSERT_TRUE(error);
            EXPECT_EQ(error->kind(), APIError::Case::unauthorized);
        }
    }
    EXPECT_EQ(backend.requestCount(), 0u);
    EXPECT_TRUE(logLines().isEmpty());
}

TEST_F(APIClientTest, AFailedTransferIsATransportErrorAndLogged) {
    QUrl closed;
    {
        // A backend is started only for its address. When the block ends it is gone and its port
        // closed, so the connection below fails.
        FakeBackend gone;
        closed = gone.baseUrl();
    }
    APIClient offline(closed, &keychain, &network);
    // No session exists in this test, so the request must not ask for one; otherwise it would fail
    // as unauthorized and never reach the network.
    const std::optional<APIError> error =
        errorOf<APIError>(offline.send(route(QStringLiteral("/api/ping"), HTTPMethod::GET, false)));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), APIError::Case::transport);
    EXPECT_FALSE(error->underlying().isEmpty());
    EXPECT_EQ(error->errorDescription(), "Couldn't reach Kolvane.");
    EXPECT_EQ(logLines(), QStringList{QStringLiteral("transport error: ") + error->underlying()});
}

TEST_F(APIClientTest, OnlyASuccessfulFlaggedRequestBumpsTheMutationTick) {
    signIn();
    RestMutationSignal& signal = mutations;
    // The spy counts signals and tick() gives the value; together they show that two requests
    // raise the tick by two, in two separate steps.
    QSignalSpy changes(&signal, &RestMutationSignal::tickChanged);
    const qint64 start = signal.tick();

    backend.on("POST", "/api/entries", FakeBackend::Response::json(200, "{}"));
    backend.on("POST", "/api/broken", FakeBackend::Response::json(500, "{}"));
    backend.on("POST", "/api/plain", FakeBackend::Response::json(200, "{}"));
    EndpointRequest flagged = route(QStringLiteral("/api/entries"), HTTPMethod::POST);
    flagged.refreshesHistory = true;
    EndpointRequest failing = route(QStringLiteral("/api/broken"), HTTPMethod::POST);
    failing.refreshesHistory = true;
    EndpointRequest unflagged = route(QStringLiteral("/api/plain"), HTTPMethod::POST);

    await(client.send(unflagged));
    errorOf<APIError>(client.send(failing));
    // A bump may still be queued when await returns. Handling pending events first keeps the
    // checks for no change from passing too early.
    QCoreApplication::processEvents();
    EXPECT_EQ(signal.tick(), start);
    EXPECT_EQ(changes.count(), 0);

    await(client.send(flagged));
    await(client.send(flagged));
    // Waits until both bumps have arrived. The events handled after it would bring up a surplus
    // bump, and the exact checks below would then fail.
    ASSERT_TRUE(waitUntil([&] { return signal.tick() == start + 2; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(signal.tick(), start + 2);
    EXPECT_EQ(changes.count(), 2);
}

TEST(RestMutationSignalTest, SettingTheSameValueTellsNoOne) {
    RestMutationSignal signal;
    QSignalSpy changes(&signal, &RestMutationSignal::tickChanged);
    signal.setTick(signal.tick());
    EXPECT_EQ(changes.count(), 0);
    signal.bump();
    // One signal for the bump and none for the repeated value. Its first argument is the new tick,
    // so a listener need not ask for it.
    ASSERT_EQ(changes.count(), 1);
    EXPECT_EQ(changes.at(0).at(0).toLongLong(), signal.tick());
}

TEST_F(APIClientTest, TheBearerTokenNeverFollowsARedirectToAnotherOrigin) {
    FakeBackend elsewhere;
    // Both verbs are set because a 307 keeps the method, so a followed upload would arrive as a
    // POST. With an answer waiting, a redirect followed by mistake would show up as a success and
    // not as some other failure.
    elsewhere.on("GET", "/landing", FakeBackend::Response::json(200, R"({"stolen":true})"));
    elsewhere.on("POST", "/landing", FakeBackend::Response::json(200, R"({"stolen":true})"));
    const std::string away = elsewhere.baseUrl().toString().toStdString() + "/landing";
    backend.on("GET", "/api/away", FakeBackend::Response{307, {{"Location", away}}, ""});
    backend.on("GET", "/api/moved", FakeBackend::Response{302, {{"Location", "/api/here"}}, ""});
    backend.on("GET", "/api/here", FakeBackend::Response::json(200, R"({"here":true})"));
    backend.on("POST", "/api/uploads/image", FakeBackend::Response{307, {{"Location", away}}, ""});
    signIn(QStringLiteral("secret-token"));

    // Another origin: not followed; the redirect reaches the caller.
    const std::optional<APIError> error =
        errorOf<APIError>(client.send(route(QStringLiteral("/api/away"))));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), APIError::Case::server);
    EXPECT_EQ(error->status(), 307);
    const std::optional<APIError> upload =
        errorOf<APIError>(client.uploadImage("jpeg", "photo.jpg"));
    ASSERT_TRUE(upload);
    EXPECT_EQ(upload->kind(), APIError::Case::server);
    EXPECT_EQ(upload->status(), 307);
    EXPECT_EQ(elsewhere.requestCount(), 0u);

    // The same origin: followed, with the token.
    const APIClient::Response here = await(client.send(route(QStringLiteral("/api/moved"))));
    EXPECT_EQ(here.body, R"({"here":true})");
    // The last request is the target of the redirect, not /api/moved itself, so its header shows
    // that the token was sent again.
    const auto requests = backend.requests();
    ASSERT_EQ(requests.back().path, "/api/here");
    EXPECT_EQ(requests.back().header("Authorization"), "Bearer secret-token");

    // Without a token to protect, a redirect goes wherever it leads.
    backend.on("GET", "/api/public", FakeBackend::Response{307, {{"Location", away}}, ""});
    // A redirect like the one refused above is followed here because requiresAuth is false. The
    // session still exists, yet the request that lands on the other origin has no token.
    const APIClient::Response open =
        await(client.send(route(QStringLiteral("/api/public"), HTTPMethod::GET, false)));
    EXPECT_EQ(open.body, R"({"stolen":true})");
    ASSERT_EQ(elsewhere.requestCount(), 1u);
    EXPECT_FALSE(elsewhere.requests()[0].hasHeader("Authorization"));
    // Let the second backend stop without waiting for an idle connection.
    network.clearConnectionCache();
}

namespace {

// A small type for request() to decode: the static fromJson builds it from the answer. read()
// fails when the key is missing, which the test below relies on.
struct Profile {
    QString name;
    static Profile fromJson(const JsonReader& json) {
        return {json.read<QString>(QStringLiteral("name"))};
    }
};

} // namespace

TEST_F(APIClientTest, RequestSendsAndDecodesInOneStep) {
    signIn();
    backend.on("GET", "/api/profile", FakeBackend::Response::json(200, R"({"name":"Ann"})"));
    backend.on("GET", "/api/broken", FakeBackend::Response::json(200, R"({"nom":"Ann"})"));
    Endpoint<Profile> profile;
    profile.path = QStringLiteral("/api/profile");
    EXPECT_EQ(await(client.request(profile)).name, "Ann");

    // The answer has "nom" in place of "name". A 200 that does not decode becomes a decoding
    // error, and its text tells the missing key and the place, where <root> is the top-level
    // object.
    Endpoint<Profile> broken;
    broken.path = QStringLiteral("/api/broken");
    const std::optional<APIError> error = errorOf<APIError>(client.request(broken));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), APIError::Case::decoding);
    EXPECT_TRUE(error->underlying().startsWith("keyNotFound(name) at <root>: "));
}

TEST_F(APIClientTest, AnEmptyAnswerNeedsNoBodyButAnyBodyMustBeJson) {
    signIn();
    struct Row {
        int status;
        std::string body;
        bool succeeds;
    };
    // No bytes at all count as an empty answer, with 200 as well as 204. A single space does not:
    // it is a body, and it is not JSON. What valid JSON holds makes no difference, as the two 200
    // rows with objects show.
    const Row rows[] = {
        {204, "", true},          {200, "", true},
        {200, "{}", true},        {200, R"({"ok":true})", true},
        {200, "not json", false}, {200, " ", false},
    };
    // This variable hides the route() helper for the rest of the test.
    Endpoint<EmptyResponse> route;
    route.path = QStringLiteral("/api/account");
    route.method = HTTPMethod::DELETE;
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.status << " '" << row.body << "'");
        backend.on("DELETE", "/api/account", FakeBackend::Response{row.status, {}, row.body});
        std::optional<APIError> error;
        try {
            await(client.request(route));
        } catch (const APIError& failure) {
            error = failure;
        }
        EXPECT_EQ(error.has_value(), !row.succeeds);
        if (error) {
            EXPECT_EQ(error->kind(), APIError::Case::decoding);
        }
    }
}

TEST_F(APIClientTest, AStalledBackendFailsAsTransportAfterTheTimeOut) {
    // The default of 60 seconds is read before the test changes it. Waiting that long would be far
    // too slow, so the stalled request is given 300 milliseconds instead.
    EXPECT_EQ(client.transferTimeout(), std::chrono::milliseconds(60'000));
    // The backend takes the request and then never sends a byte of its answer.
    auto stalled = backend.onStream("GET", "/api/slow", 200, {}, std::size_t{100});
    client.setTransferTimeout(std::chrono::milliseconds(300));
    signIn();
    const std::optional<APIError> error = errorOf<APIError>(client.send(route("/api/slow")));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), APIError::Case::transport);
    ASSERT_EQ(logLines().size(), 1);
    EXPECT_TRUE(logLines().first().startsWith(QStringLiteral("transport error: ")));
    // Ended only after the checks: a connection cut earlier could itself cause the transport error
    // that the timeout is meant to cause.
    stalled.abort();
}

TEST_F(APIClientTest, A401WithAnAuthenticationChallengeIsStillUnauthorized) {
    // The network stack takes a challenge as a request for credentials; the
    // client gives none, and the caller must see the rejected session.
    signIn();
    // Qt implements the Basic scheme but not Bearer, so the two challenges may take different ways
    // through the network layer. Both must still end with the 401 status deciding the kind.
    for (const char* challenge :
         {"Bearer realm=\"kolvane\", error=\"invalid_token\"", "Basic realm=\"kolvane\""}) {
        SCOPED_TRACE(challenge);
        backend.on("GET", "/api/chat/day-state",
                   FakeBackend::Response{401, {{"WWW-Authenticate", challenge}}, "{}"});
        const std::optional<APIError> error =
            errorOf<APIError>(client.send(route("/api/chat/day-state")));
        ASSERT_TRUE(error);
        EXPECT_EQ(error->kind(), APIError::Case::unauthorized);
    }
}

namespace {

// Failed answers that carry what a log must never hold, each with the words
// that must not show up. The first and the last name an error code a log may
// keep.
struct HostileBody {
    std::string body;
    std::vector<const char*> leaks;
    // The code the log line is expected to name; none covers a body without a code as well as one
    // whose code is not known.
    QString code = QStringLiteral("none");
};

const std::vector<HostileBody>& hostileBodies() {
    // A code is read from error itself or from status inside it, and is logged only if it is a
    // known one. Having the form of a code is not enough, or a name written with an underscore
    // could slip into the log. The list is built on the first call, and later calls return the
    // same one.
    static const std::vector<HostileBody> bodies = {
        {R"({"error":"not_found","email":"ada.lovelace@example.com","name":"Ada Lovelace"})",
         {"ada.lovelace", "Lovelace"},
         QStringLiteral("not_found")},
        {R"({"error":"Ada Lovelace"})", {"Lovelace"}},
        // Text that looks like a code is still not one the app knows.
        {R"({"error":"ada_lovelace"})", {"lovelace"}},
        {R"({"error":{"status":"ADA_LOVELACE_1815"}})", {"LOVELACE"}},
        {R"({"error":"ada@example.com"})", {"ada@example"}},
        {R"({"link":"https://kolvane.app/magic-link?token=LINKTOKEN77"})", {"LINKTOKEN77"}},
        {R"({"refresh":"REFRESH88","jwt":"JWT99","session":"SESSION11","otp":"424242"})",
         {"REFRESH88", "JWT99", "SESSION11", "424242"}},
        {R"({"message":"rejected token=\"INNER55\" for user"})", {"INNER55"}},
        {R"({"transcript":"two boiled eggs and rye toast"})", {"boiled eggs"}},
        {R"({"messages":[{"role":"user","text":"my private diet plan"}]})", {"private diet"}},
        {R"({"weightKg":93.4,"bodyFatPct":27.1})", {"93.4", "27.1"}},
        {"user ada@example.com not found", {"ada@example"}},
        {R"({"error":{"status":"PERMISSION_DENIED","message":"access_token ya29.SECRET"}})",
         {"ya29", "SECRET"},
         QStringLiteral("PERMISSION_DENIED")},
    };
    return bodies;
}

// A record that none of the bodies above is: every one fails to decode.
struct Receipt {
    // None of the bodies above may gain this key with a text value: such a body would decode, and
    // the check that request() fails would no longer hold.
    QString receiptId;
    static Receipt fromJson(const JsonReader& json) {
        return {json.read<QString>(QStringLiteral("receiptId"))};
    }
};

} // namespace

TEST_F(APIClientTest, AFailureLogLineCarriesTheStatusCodeAndLengthNeverTheBody) {
    signIn();
    Endpoint<Receipt> profile;
    profile.path = QStringLiteral("/api/profile");
    for (const HostileBody& hostile : hostileBodies()) {
        SCOPED_TRACE(hostile.body);
        // The same body fails in two ways: as a 500 through send(), and as a 200 through
        // request(), where the status is fine but decoding is not. The log is emptied once per
        // row, so the second failure brings it to two lines.
        backend.on("GET", "/api/status", FakeBackend::Response::json(500, hostile.body));
        backend.on("GET", "/api/profile", FakeBackend::Response::json(200, hostile.body));
        log.clear();
        const std::optional<APIError> error = errorOf<APIError>(client.send(route("/api/status")));
        ASSERT_TRUE(error);
        // The error keeps the body whole for the caller; the log does not.
        EXPECT_EQ(error->body(), QString::fromStdString(hostile.body));
        ASSERT_EQ(logLines().size(), 1);
        // For {"weightKg":93.4,"bodyFatPct":27.1} the line is "server 500: error: none, body: 35
        // bytes".
        EXPECT_EQ(logLines().first(), QStringLiteral("server 500: error: %1, body: %2 bytes")
                                          .arg(hostile.code)
                                          .arg(hostile.body.size()));
        // An answer that does not decode is logged by where it failed.
        EXPECT_TRUE(errorOf<APIError>(client.request(profile)));
        ASSERT_EQ(logLines().size(), 2);
        EXPECT_TRUE(
            logLines().last().endsWith(QStringLiteral("body: %1 bytes").arg(hostile.body.size())))
            << logLines().last().toStdString();
        // Besides both log lines, the texts that the two error types give of themselves are
        // searched, since those could be logged as well. AuthError is handed the whole body and
        // still must not show it. error->body() is left out because it holds the body on purpose.
        QStringList written = logLines();
        written << error->debugDescription() << AuthError::server(500, error->body()).description();
        for (const QString& line : written) {
            for (const char* leak : hostile.leaks)
                EXPECT_FALSE(line.contains(QLatin1String(leak))) << line.toStdString();
        }
    }
}
