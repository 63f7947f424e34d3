/*
 * Runs Google connection attempts against a fake backend and a fake browser and compares how they
 * end. An attempt posts to the prepare route, hands the address it gets to the session's opener,
 * and then waits until a callback link or a cancel ends it. The fixture plays the user's part once
 * the session reports itself pending. One session and one coordinator serve the attempts of a test
 * in turn, so each attempt is awaited to its end before the next starts. How a callback's query is
 * read is tested apart, without the fixture.
 */
#include "sheets/GoogleOAuthCoordinator.h"

#include "platform/URLOpener.h"
#include "platform/WebAuthenticationSession.h"
#include "support/Await.h"
#include "support/BackendFixture.h"
#include "support/LogCapture.h"

#include <QTimer>

#include <gtest/gtest.h>

namespace {

using Outcome = GoogleOAuthCoordinator::Outcome;

// Records an address before answering, so a refused opening (`opens` false) still leaves its URL
// in the list.
struct RecordingOpener : URLOpener {
    bool opens = true;
    QList<QUrl> opened;
    bool open(const QUrl& url) override {
        opened << url;
        return opens;
    }
};

struct CoordinatorFixture : ::testing::Test, BackendFixture {
    // The order matters: the session keeps a pointer to the opener and the coordinator one to the
    // session, and members are built from top to bottom and destroyed in reverse.
    RecordingOpener opener;
    WebAuthenticationSession session{&opener};
    GoogleOAuthCoordinator coordinator{&api, &session};

    void prepareAnswers(int status, const std::string& body) {
        backend.on("POST", "/api/google/prepare", FakeBackend::Response::json(status, body));
    }
    // The callback link of the backend's flow, carrying the state that the
    // latest prepare request sent.
    QUrl callback(const QString& query) const {
        std::string state;
        // Keeps overwriting, so the last prepare request wins; a second attempt in the same test
        // gets its own state, not the first one's. Needs at least one prepare request that carried
        // a state.
        for (const auto& request : backend.requests()) {
            if (request.path == "/api/google/prepare")
                state = request.query.find("state")->second;
        }
        // Both values go into one arg() call, so a percent sign inside the query is not taken for
        // a place marker.
        return QUrl(QStringLiteral("kolvane://google?%1&state=%2")
                        .arg(query, QString::fromStdString(state)));
    }
    // Runs one attempt; once the page is open, `then` plays the browser.
    Outcome connect(const std::function<void()>& then = {}) {
        // Connected before the attempt starts, or the change to pending could pass unseen and the
        // attempt would wait for good.
        const auto connection = QObject::connect(
            &session, &WebAuthenticationSession::pendingChanged, &session, [then](bool pending) {
                // The zero timer moves `then` to a later turn of the event loop, so the link is
                // not delivered from inside the session's own signal.
                if (pending && then)
                    QTimer::singleShot(0, then);
            });
        const Outcome outcome = await(coordinator.connect());
        // Without this the next attempt on the same session would also run this attempt's `then`.
        QObject::disconnect(connection);
        return outcome;
    }
};

} // namespace

TEST(GoogleOAuthCoordinatorTest, CallbackQueryGivesTheOutcome) {
    // Values are compared with their case, and the first of a repeated parameter counts. A reason
    // matters only beside "error": missing or empty it becomes "unknown", and "oauth_denied" is a
    // cancel, not a failure.
    const std::pair<const char*, Outcome> cases[] = {
        {"kolvane://google?status=connected", Outcome::connected()},
        {"kolvane://google?status=connected&reason=x", Outcome::connected()},
        {"kolvane://google?status=error&reason=oauth_denied", Outcome::canceled()},
        {"kolvane://google?status=error&reason=state_invalid", Outcome::failed("state_invalid")},
        {"kolvane://google?status=error", Outcome::failed("unknown")},
        {"kolvane://google?status=error&reason=", Outcome::failed("unknown")},
        {"kolvane://google?status=Connected", Outcome::failed("unknown_status")},
        {"kolvane://google?status=ok", Outcome::failed("unknown_status")},
        {"kolvane://google", Outcome::failed("unknown_status")},
        {"kolvane://google?status", Outcome::failed("unknown_status")},
        {"kolvane://google?status=connected&status=error", Outcome::connected()},
        {"kolvane://google?status=error&status=connected", Outcome::failed("unknown")},
    };
    for (const auto& [url, outcome] : cases)
        EXPECT_EQ(GoogleOAuthCoordinator::outcomeFromCallback(QUrl(QString::fromUtf8(url))),
                  outcome)
            << url;
}

TEST_F(CoordinatorFixture, ConnectsThroughTheBrowserPage) {
    signIn();
    prepareAnswers(200, R"j({"url":"https://accounts.example/consent?state=1"})j");
    const Outcome outcome = connect([this] {
        EXPECT_TRUE(session.deliverCallback(callback(QStringLiteral("status=connected"))));
    });
    EXPECT_EQ(outcome, Outcome::connected());
    ASSERT_EQ(opener.opened.size(), 1);
    EXPECT_EQ(opener.opened.first(),
              QUrl(QStringLiteral("https://accounts.example/consent?state=1")));
    EXPECT_EQ(backend.requests().front().header("authorization"), "Bearer tok");

    // The same coordinator takes a second attempt after the first has ended, and a cancel in the
    // session is reported as canceled.
    EXPECT_EQ(connect([this] { session.cancel(); }), Outcome::canceled());
}

TEST_F(CoordinatorFixture, PrepareAndSessionFailures) {
    signIn();
    // An answer without a usable string in "url" is a network_error; a string that is no
    // acceptable address is an invalid_url. The 401 alone leaves no log line.
    const std::tuple<int, std::string, bool, const char*, bool> cases[] = {
        // status, body, browser opens, reason, logged
        {401, R"j({"error":"unauthorized"})j", true, "unauthorized", false},
        {500, R"j({"error":"internal"})j", true, "network_error", true},
        {200, R"j({"nourl":true})j", true, "network_error", true},
        {200, R"j({"url":42})j", true, "network_error", true},
        {200, R"j({"url":"not a url"})j", true, "invalid_url", true},
        // Only https (or this machine) is opened in the browser.
        {200, R"j({"url":"http://accounts.example/consent"})j", true, "invalid_url", true},
        {200, R"j({"url":"javascript:alert(1)"})j", true, "invalid_url", true},
        {200, R"j({"url":"https://accounts.example/consent"})j", false, "session_start_failed",
         true},
    };
    for (const auto& [status, body, opens, reason, logged] : cases) {
        prepareAnswers(status, body);
        opener.opens = opens;
        // The opener outlives the row, so the list is emptied to judge each row by its own
        // openings.
        opener.opened.clear();
        LogCapture logs;
        EXPECT_EQ(connect(), Outcome::failed(QString::fromUtf8(reason))) << body;
        EXPECT_EQ(!logs.lines(QStringLiteral("com.kolvane.app.GoogleOAuth")).isEmpty(), logged)
            << body;
        // The exempted row does reach the opener, which notes the address and then reports that
        // nothing opened.
        if (QString::fromUtf8(reason) != QLatin1String("session_start_failed")) {
            EXPECT_TRUE(opener.opened.isEmpty()) << body;
        }
    }
}

TEST_F(CoordinatorFixture, ACallbackCarryingAnotherStateIsRefusedAndOneWithoutAStateCounts) {
    signIn();
    prepareAnswers(200, R"j({"url":"https://accounts.example/consent?state=1"})j");
    LogCapture logs;
    std::string firstState;
    const Outcome outcome = connect([this, &firstState] {
        // The prepare request is the latest one here, because the page opens only after its
        // answer.
        firstState = backend.requests().back().query.find("state")->second;
        // Links of another attempt, or forged ones that carry a state: none
        // ends the wait.
        for (const char* forged : {"kolvane://google?status=connected&state=not-this-one",
                                   "kolvane://google?status=connected&state=&state=x"}) {
            EXPECT_FALSE(session.deliverCallback(QUrl(QString::fromUtf8(forged)))) << forged;
            EXPECT_TRUE(session.isPending()) << forged;
        }
        EXPECT_TRUE(session.deliverCallback(callback(QStringLiteral("status=connected"))));
    });
    EXPECT_EQ(outcome, Outcome::connected());
    EXPECT_EQ(logs.texts(QStringLiteral("com.kolvane.app.WebAuthenticationSession"))
                  .count(QStringLiteral(
                      "a callback with another attempt's state was refused; still waiting")),
              2);
    // The state is unguessable and new for every attempt.
    EXPECT_GE(firstState.size(), 32u);
    EXPECT_EQ(connect([this] { session.cancel(); }), Outcome::canceled());
    // The canceled attempt sent a prepare request of its own, so back() now reads the second
    // state.
    EXPECT_NE(backend.requests().back().query.find("state")->second, firstState);

    // A backend that does not echo the state ends its flow on a callback
    // without one: its status decides, as it does for any callback.
    const std::pair<const char*, Outcome> stateless[] = {
        {"kolvane://google?status=connected", Outcome::connected()},
        {"kolvane://google?status=error&reason=oauth_denied", Outcome::canceled()},
        {"kolvane://google?status=error&reason=code_exchange_failed",
         Outcome::failed("code_exchange_failed")},
    };
    for (const auto& [url, expected] : stateless) {
        const Outcome got = connect([this, url] {
            // Refused, it would leave the attempt waiting: end it instead.
            if (!session.deliverCallback(QUrl(QString::fromUtf8(url)))) {
                ADD_FAILURE() << "refused: " << url;
                session.cancel();
            }
        });
        EXPECT_EQ(got, expected) << url;
    }
}
