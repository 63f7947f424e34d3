// Routes sent by the real client to the fake backend on loopback: what
// reaches the wire for typed search text and ids, and the operations that
// combine several requests.

#include "net/APIClient.h"
#include "net/FoodLookupEndpoints.h"
#include "net/LoggingEndpoints.h"
#include "net/RestMutationSignal.h"
#include "net/ScaleEndpoints.h"
#include "net/VoiceCleanup.h"
#include "net/WeightDeletion.h"
#include "support/Await.h"
#include "support/BackendFixture.h"
#include "support/FakeBackend.h"
#include "support/LogCapture.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace std::chrono_literals;

namespace {

// Each test starts signed in with a token, scripts routes on `backend`, sends through `api`, then
// reads what the backend recorded. The request log keeps growing for the length of a test, so
// later checks use a fixed index or the difference between two counts.
class EndpointsOverClientTest : public ::testing::Test, public BackendFixture {
protected:
    EndpointsOverClientTest() { signIn(QStringLiteral("tok-1")); }

    std::vector<FakeBackend::Request> requestsTo(const std::string& path) const {
        std::vector<FakeBackend::Request> matching;
        for (const auto& request : backend.requests())
            if (request.path == path)
                matching.push_back(request);
        return matching;
    }
};

// The status is fixed at 200, so cases that need another status or a delayed answer build their
// response in a handler of their own.
FakeBackend::Response json(std::string body) {
    return FakeBackend::Response::json(200, std::move(body));
}

} // namespace

TEST_F(EndpointsOverClientTest, TypedSearchTextStaysOneQueryValue) {
    backend.on("GET", "/api/foods/eaten-history",
               json(R"({"results":[{"foodId":"f1","name":"Mac"}]})"));
    // Sent raw, "&" and "=" would split the text into further pairs and "#" would cut off the rest
    // as a fragment. The outer blanks are there to show trimming: the value expected below has
    // lost them but keeps the inner spaces.
    const auto answer =
        await(api.request(Endpoints::eatenHistory(QStringLiteral("  mac & cheese=1+2 #3 "))));
    EXPECT_EQ(answer.results.size(), 1);
    const auto sent = backend.requests().at(0);
    EXPECT_EQ(sent.query.size(), 1u);
    EXPECT_EQ(sent.query.find("q")->second, "mac & cheese=1+2 #3");
    EXPECT_EQ(sent.target.find('#'), std::string::npos);
    EXPECT_NE(sent.target.find("%2B"), std::string::npos); // "+" is not read as a space
}

TEST_F(EndpointsOverClientTest, AnIdNeverReachesAnotherRoute) {
    // The route is registered under the decoded path, while `target` below holds the escaped form,
    // where "%2F" keeps the slash inside the one id segment.
    backend.on("DELETE", "/api/scales/a/b", json("{}"));
    await(api.send(Endpoints::deleteScale(QStringLiteral("a/b"))));
    EXPECT_EQ(backend.requests().at(0).target, "/api/scales/a%2Fb");

    // These ids cannot be made harmless by escaping: an empty one leaves no segment after
    // "/api/scales/", and "." and ".." are dot segments that URL resolution removes, so ".." would
    // lead to "/api/".
    for (const QString& id : {QString(), QStringLiteral(".."), QStringLiteral(".")}) {
        try {
            await(api.send(Endpoints::deleteScale(id)));
            ADD_FAILURE() << "sent a delete for " << id.toStdString();
        } catch (const APIError& error) {
            EXPECT_EQ(error.kind(), APIError::Case::invalidURL);
        }
    }
    // The one request is the earlier delete of "a/b"; the three refused ids failed before anything
    // was sent.
    EXPECT_EQ(backend.requestCount(), 1u);
}

// Both writers post the same body to the same route, so the signal must depend on which endpoint
// was used, not on the path or the answer.
TEST_F(EndpointsOverClientTest, OnlyTheWritersThatChangeHistoryBumpTheSignal) {
    backend.on("POST", "/api/tools/log-weight", json(R"({"id":"w1","weightKg":80.2})"));
    RestMutationSignal& signal = mutations;
    const qint64 before = signal.tick();
    LogWeightBody weight;
    weight.weightKg = 80.2;
    const auto fromScale =
        await(api.request(Endpoints::logWeightFromScale(weight, QStringLiteral("entry-1"))));
    EXPECT_EQ(fromScale.value->id, QStringLiteral("w1"));
    // A bump that is still queued gets its chance to arrive here; without this the unchanged tick
    // could merely mean that it was read too early.
    QCoreApplication::processEvents();
    EXPECT_EQ(signal.tick(), before);
    await(api.request(Endpoints::logWeight(weight)));
    // The bump may come after the answer has been delivered, so it is waited for, and it must be
    // exactly one step.
    EXPECT_TRUE(waitUntil([&] { return signal.tick() == before + 1; }));
    // Only the scale outbox's sending carries a key, its entry's id; the body
    // is the same.
    const auto requests = backend.requests();
    ASSERT_EQ(requests.size(), 2u);
    const auto keyOf = [](const FakeBackend::Request& request) {
        // All values under the name are collected, so a key sent twice would give two entries and
        // fail the comparison instead of hiding behind the first.
        const auto [first, last] = request.headers.equal_range("idempotency-key");
        std::vector<std::string> keys;
        for (auto it = first; it != last; ++it)
            keys.push_back(it->second);
        return keys;
    };
    EXPECT_EQ(keyOf(requests[0]), std::vector<std::string>{"entry-1"});
    EXPECT_TRUE(keyOf(requests[1]).empty());
    EXPECT_EQ(requests[0].body, requests[1].body);
}

// The bulk form goes out first, and single deletes follow only when its answer cannot settle the
// matter. An id counts as gone when it was deleted or was not there to begin with.
TEST_F(EndpointsOverClientTest, WeightSelectionIsDeletedOnlyWhenEveryIdIsGone) {
    const QStringList ids{QStringLiteral("w1"), QStringLiteral("w2")};
    struct Case {
        const char* name;
        int bulkStatus;
        std::string bulkAnswer;
        std::map<std::string, std::string> singleAnswers; // by id
        bool expected;
        // Requests expected after the bulk one; 0 means that the bulk answer was final.
        std::size_t singleRequests;
    };
    // A "deletedIds" list makes the bulk answer final even when it is empty, so the third case
    // returns false without a fallback. A bare {"ok":true} names no ids and leads to one request
    // per id, where "not_found" counts as gone but "locked" does not.
    const Case cases[] = {
        {"bulk deleted all", 200, R"({"ok":true,"deletedIds":["w1","w2"]})", {}, true, 0},
        {"bulk found none", 200, R"({"deletedIds":[],"notFoundIds":["w1","w2"]})", {}, true, 0},
        {"bulk handled, nothing removed", 200, R"({"ok":true,"deletedIds":[]})", {}, false, 0},
        {"bulk form unknown",
         200,
         R"({"ok":true})",
         {{"w1", R"({"ok":true,"id":"w1"})"}, {"w2", R"({"error":"not_found"})"}},
         true,
         2},
        {"one single fails, the rest still sent",
         200,
         R"({"ok":true})",
         {{"w1", R"({"error":"locked"})"}, {"w2", R"({"ok":true})"}},
         false,
         2},
        {"bulk request fails",
         500,
         "oops",
         {{"w1", R"({"ok":true})"}, {"w2", R"({"ok":true})"}},
         true,
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Capturing `c` by value copies the whole case, because the handler stays registered in
        // the fixture's backend after the local array has gone.
        backend.on("POST", "/api/tools/delete-weight", [c](const FakeBackend::Request& request) {
            const QJsonObject body = JsonReader::parse(request.bodyBytes()).value().toObject();
            // Both forms share this route; the member "ids" marks the bulk form and "id" a single
            // delete.
            if (body.contains(QStringLiteral("ids")))
                return FakeBackend::Response::json(c.bulkStatus, c.bulkAnswer);
            const auto answer =
                c.singleAnswers.find(body.value(QStringLiteral("id")).toString().toStdString());
            return FakeBackend::Response::json(
                200, answer == c.singleAnswers.end() ? "{}" : answer->second);
        });
        const std::size_t before = backend.requestCount();
        LogCapture logs;
        EXPECT_EQ(await(deleteWeightSamples(api, ids)), c.expected);
        // With two single deletes the count grows by 1 + 2 = 3, which also shows that a failing
        // first id does not stop the second.
        EXPECT_EQ(backend.requestCount() - before, 1 + c.singleRequests);
        if (c.bulkStatus != 200) {
            // `value(0)` yields an empty string when nothing was logged, so a missing line fails
            // the check instead of reading out of range.
            EXPECT_TRUE(
                logs.texts(QStringLiteral("com.kolvane.app.WeightHistory"))
                    .value(0)
                    .startsWith(QStringLiteral("bulk delete-weight failed, falling back: ")));
        }
    }
}

TEST_F(EndpointsOverClientTest, VoiceCleanupNeverFailsAndNeverWaitsPastItsLimit) {
    int finishedReplies = 0;
    QList<QNetworkReply::NetworkError> replyErrors;
    // The manager emits `finished` for aborted replies too, so the count and the error list cover
    // every request of this test in the order they end.
    QObject::connect(&network, &QNetworkAccessManager::finished, [&](QNetworkReply* reply) {
        ++finishedReplies;
        replyErrors.append(reply->error());
    });
    const auto answerWith = [&](std::string answer, int delayMs = 0) {
        // The answer and the delay are copied into the handler, which runs only after `answerWith`
        // has returned.
        backend.on("POST", "/api/voice/cleanup", [answer, delayMs](const FakeBackend::Request&) {
            std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
            return FakeBackend::Response::json(200, answer);
        });
    };
    // The outer blanks and the line break show that the text is sent as spoken, and that a
    // fallback returns it unchanged.
    const QString spoken = QStringLiteral(" um so two eggs \n");

    answerWith(R"({"text":"Two eggs."})");
    EXPECT_EQ(await(voiceCleanup(spoken, 4s, api)), QStringLiteral("Two eggs."));
    EXPECT_EQ(JsonReader::parse(backend.requests().at(0).bodyBytes()).value(),
              QJsonValue(QJsonObject{{QStringLiteral("text"), spoken}}));

    // An empty "text" is a valid result and is returned as such; only an answer without that
    // member, as in the next step, falls back to the spoken text.
    answerWith(R"({"text":""})");
    EXPECT_EQ(await(voiceCleanup(spoken, 4s, api)), QString());

    answerWith(R"({"cleaned":"Two eggs."})");
    EXPECT_EQ(await(voiceCleanup(spoken, 4s, api)), spoken);

    // The answer takes 800 ms against a limit of 50 ms, so the limit wins by a wide margin.
    answerWith(R"({"text":"Too late."})", 800);
    LogCapture log;
    EXPECT_EQ(await(voiceCleanup(spoken, 50ms, api)), spoken);
    // The request that lost the race is aborted, not left running until its
    // answer comes.
    EXPECT_TRUE(waitUntil([&] { return finishedReplies == 4; }));
    // Three requests were answered before this one, so index 3 is the aborted fourth.
    EXPECT_EQ(replyErrors.value(3), QNetworkReply::OperationCanceledError);
    // A deliberate abort is no transport failure worth a log line.
    EXPECT_TRUE(log.texts(QStringLiteral("com.kolvane.app.APIClient")).isEmpty());

    // Neither of the next two calls may send anything. The blank text is tried while still signed
    // in, so that its blankness alone explains the missing request; only then is the stored
    // sign-in removed.
    const std::size_t sent = backend.requestCount();
    EXPECT_EQ(await(voiceCleanup(QStringLiteral("  \n\t"), 4s, api)), QStringLiteral("  \n\t"));
    keychain.remove();
    EXPECT_EQ(await(voiceCleanup(spoken, 4s, api)), spoken);
    EXPECT_EQ(backend.requestCount(), sent);
}
