/*
 * Checks how past chat threads are requested: what the two endpoint descriptions hold, how a
 * thread id is escaped into the path, and how HistoryThreadLookup::find walks the paged thread
 * list to one day's thread. The fixture signs in and talks to a scripted backend whose pages come
 * from the two JSON helpers below. The tests then count the requests that arrived and read the
 * captured log. A route registered again takes over from the earlier one, which is how a test
 * changes the backend's behaviour midway.
 */
#include "chat/ChatHistoryEndpoints.h"

#include "chat/HistoryThreadLookup.h"
#include "net/APIClient.h"
#include "support/Await.h"
#include "support/BackendFixture.h"
#include "support/FakeBackend.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <atomic>

namespace {

// The id and day are pasted in unescaped, so a quote or backslash in either would break the JSON.
std::string threadJson(const std::string& id, const std::string& day) {
    return R"({"id":")" + id + R"(","threadLocalDate":")" + day +
           R"(","createdAt":"2025-01-01T00:00:00Z"})";
}

// An empty cursor leaves nextCursor out, which marks the last page: page({}, "") gives
// {"threads":[]}, and page({}, "p2") adds "nextCursor":"p2".
std::string page(const std::vector<std::string>& threads, const std::string& cursor) {
    std::string json = R"({"threads":[)";
    for (size_t i = 0; i < threads.size(); ++i)
        json += (i ? "," : "") + threads[i];
    json += "]";
    if (!cursor.empty())
        json += R"(,"nextCursor":")" + cursor + "\"";
    return json + "}";
}

class ChatHistoryEndpointsTest : public ::testing::Test, public BackendFixture {
protected:
    ChatHistoryEndpointsTest() { signIn(QStringLiteral("tok"), QStringLiteral("u")); }

    LogCapture log;
};

} // namespace

TEST_F(ChatHistoryEndpointsTest, RoutesAndFlags) {
    const auto first = Endpoints::chatThreads();
    EXPECT_EQ(first.path, QStringLiteral("/api/chat/threads"));
    EXPECT_EQ(first.method, HTTPMethod::GET);
    EXPECT_TRUE(first.query.isEmpty());
    EXPECT_FALSE(first.body);
    EXPECT_TRUE(first.requiresAuth);
    EXPECT_FALSE(first.refreshesHistory);

    // The endpoint keeps the cursor raw, although & and = have a meaning in a query string;
    // escaping it here as well would encode it twice.
    const auto next = Endpoints::chatThreads(QStringLiteral("a&b=c"));
    EXPECT_EQ(next.path, QStringLiteral("/api/chat/threads"));
    EXPECT_EQ(next.query,
              (QList<URLQueryItem>{{QStringLiteral("cursor"), QStringLiteral("a&b=c")}}));

    // The slash and the space are escaped, so the id cannot open a new path segment. The dots may
    // stay, because the segment holds other characters too.
    const auto messages = Endpoints::threadMessages(QStringLiteral("th 1/../x"));
    EXPECT_EQ(messages.path, QStringLiteral("/api/chat/threads/th%201%2F..%2Fx/messages"));
    EXPECT_TRUE(messages.requiresAuth);
    EXPECT_FALSE(messages.refreshesHistory);
    // An empty id has no segment to fill, and a lone dot segment has a meaning of its own in URL
    // paths, so these ids give an empty path.
    for (const QString& id : {QString(), QStringLiteral("."), QStringLiteral("..")})
        EXPECT_TRUE(Endpoints::threadMessages(id).path.isEmpty()) << id.toStdString();
}

TEST_F(ChatHistoryEndpointsTest, AServerThreadIdStaysOneSegmentOnTheWire) {
    // Both spellings get a route, so a path split at the slash would also be answered and only the
    // check of the target tells the two apart.
    backend.on("GET", "/api/chat/threads/a/b/messages",
               FakeBackend::Response::json(200, R"({"messages":[]})"));
    backend.on("GET", "/api/chat/threads/a%2Fb/messages",
               FakeBackend::Response::json(200, R"({"messages":[]})"));
    await(api.request(Endpoints::threadMessages(QStringLiteral("a/b"))));
    ASSERT_EQ(backend.requestCount(), 1u);
    EXPECT_EQ(backend.requests().front().target, "/api/chat/threads/a%2Fb/messages");

    try {
        await(api.request(Endpoints::threadMessages(QStringLiteral(".."))));
        FAIL() << "a dot segment was sent";
    } catch (const APIError& error) {
        EXPECT_EQ(error.kind(), APIError::Case::invalidURL);
    }
    // The count is still one, so the refusal came before anything was sent.
    EXPECT_EQ(backend.requestCount(), 1u);
}

TEST_F(ChatHistoryEndpointsTest, LookupFollowsCursorsToTheDaysThread) {
    // Three linked pages: no cursor answers t9, t8 and p2; p2 answers two threads of March 5 and
    // p3; p3 answers an empty last page.
    backend.on("GET", "/api/chat/threads", [](const FakeBackend::Request& request) {
        const auto cursor = request.query.find("cursor");
        if (cursor == request.query.end())
            return FakeBackend::Response::json(
                200, page({threadJson("t9", "2025-03-09"), threadJson("t8", "2025-03-08")}, "p2"));
        if (cursor->second == "p2")
            return FakeBackend::Response::json(
                200, page({threadJson("t5", "2025-03-05"), threadJson("t5b", "2025-03-05")}, "p3"));
        return FakeBackend::Response::json(200, page({}, ""));
    });

    const auto onFirstPage = await(HistoryThreadLookup::find(&api, QStringLiteral("2025-03-08")));
    ASSERT_TRUE(onFirstPage);
    EXPECT_EQ(onFirstPage->id, QStringLiteral("t8"));
    // A match on the first page ends the walk, so p2 is not asked for.
    EXPECT_EQ(backend.requestCount(), 1u);

    const auto onSecondPage = await(HistoryThreadLookup::find(&api, QStringLiteral("2025-03-05")));
    ASSERT_TRUE(onSecondPage);
    EXPECT_EQ(onSecondPage->id, QStringLiteral("t5")); // the first of the day
    EXPECT_EQ(backend.requests().back().target, "/api/chat/threads?cursor=p2");

    // The backend has already recorded the requests of the two lookups above, so only the
    // difference belongs to this one.
    const size_t before = backend.requestCount();
    EXPECT_FALSE(await(HistoryThreadLookup::find(&api, QStringLiteral("2024-01-01"))));
    EXPECT_EQ(backend.requestCount() - before, 3u); // first page, p2, p3 (no cursor)
}

TEST_F(ChatHistoryEndpointsTest, LookupIsBounded) {
    // A backend that repeats its cursor is read once per cursor.
    backend.on("GET", "/api/chat/threads",
               FakeBackend::Response::json(200, page({threadJson("t", "2025-03-09")}, "same")));
    EXPECT_FALSE(await(HistoryThreadLookup::find(&api, QStringLiteral("2020-01-01"))));
    // The first request has no cursor and the second sends "same"; its answer names "same" again,
    // and the lookup stops.
    EXPECT_EQ(backend.requestCount(), 2u);

    // One that always has another page stops after the bound.
    auto counter = std::make_shared<std::atomic<int>>(0);
    // Each answer names a new cursor, c1, c2 and so on, so the check for a repeated cursor cannot
    // end this walk and only the page bound does.
    backend.on("GET", "/api/chat/threads", [counter](const FakeBackend::Request&) {
        return FakeBackend::Response::json(
            200, page({threadJson("t", "2025-03-09")}, "c" + std::to_string(++*counter)));
    });
    EXPECT_FALSE(await(HistoryThreadLookup::find(&api, QStringLiteral("2020-01-01"))));
    EXPECT_EQ(counter->load(), HistoryThreadLookup::maxPages);
    // The log covers both halves of the test, so just one of the two endings writes a line.
    EXPECT_EQ(log.texts(QStringLiteral("com.kolvane.app.ChatHistory")).size(), 1);
}

TEST_F(ChatHistoryEndpointsTest, AFailedLaterPageEndsTheLookupAsNotFound) {
    struct Case {
        const char* name;
        FakeBackend::Response secondPage;
        bool throwsUnauthorized;
    };
    // A later page that fails for the first three reasons means "not found" plus one log line. A
    // 401 is different: it has to reach the caller as unauthorized.
    const Case cases[] = {
        {"cursor rejected", FakeBackend::Response::json(400, R"({"error":"bad cursor"})"), false},
        {"server down", FakeBackend::Response::json(503, "down"), false},
        {"undecodable page", FakeBackend::Response::json(200, R"({"threads":7})"), false},
        {"session rejected", FakeBackend::Response::json(401, "{}"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const FakeBackend::Response second = c.secondPage;
        backend.on("GET", "/api/chat/threads", [second](const FakeBackend::Request& request) {
            if (request.query.find("cursor") == request.query.end())
                return FakeBackend::Response::json(200,
                                                   page({threadJson("t9", "2025-03-09")}, "p2"));
            return second;
        });
        // Cleared for each case, so that the single expected line belongs to this lookup.
        log.clear();
        std::optional<APIError> error;
        std::optional<HistoryThread> found;
        try {
            found = await(HistoryThreadLookup::find(&api, QStringLiteral("2025-03-01")));
        } catch (const APIError& failure) {
            error = failure;
        }
        if (c.throwsUnauthorized) {
            ASSERT_TRUE(error);
            EXPECT_EQ(error->kind(), APIError::Case::unauthorized);
        } else {
            EXPECT_FALSE(error);
            EXPECT_FALSE(found);
            EXPECT_EQ(log.texts(QStringLiteral("com.kolvane.app.ChatHistory")).size(), 1);
        }
    }
    // A failing first page still fails the lookup.
    backend.on("GET", "/api/chat/threads", FakeBackend::Response::json(503, "down"));
    // Without a first page nothing has been searched, so the caller gets an error and not an empty
    // result.
    EXPECT_TRUE(errorOf<APIError>(HistoryThreadLookup::find(&api, QStringLiteral("2025-03-01"))));
}
