/*
 * Lets a test drive the real chat store without a real server: answers registered on the fake
 * backend go in, and the store's state, its cache and the requests it sent come out. The small
 * builders turn JSON frames into an event-stream body, which answer() serves to a chat request,
 * and describe() flattens message parts into strings that compare easily. The store reaches the
 * recording doubles through raw pointers to fixture members, so those must outlive it. A test
 * registers its answers first, then calls the store, then waits for the state it expects.
 */
#pragma once

// The chat store's test fixture: the real store and stream client over the
// fake backend, an in-memory chat cache, a sandboxed image folder, and
// recording stand-ins for the background grant, the application state, the
// notification centre and analytics.

#include "cache/ImageCache.h"
#include "cache/LocalCache.h"
#include "cache/LocalChatCache.h"
#include "chat/ChatHistoryStore.h"
#include "chat/ChatLocalCache.h"
#include "chat/ChatStreamClient.h"
#include "chat/ChatStreamingStore.h"
#include "chat/tools/ProposeMealPlanOutput.h"
#include "day/DayKey.h"
#include "net/APIClient.h"
#include "net/KeychainStore.h"
#include "platform/AppStateProvider.h"
#include "platform/Clock.h"
#include "platform/UserDefaults.h"
#include "platform/UserNotificationCenter.h"
#include "support/AppDataSandbox.h"
#include "support/Await.h"
#include "support/BackendFixture.h"
#include "support/FakeBackend.h"
#include "support/LogCapture.h"
#include "support/RecordingAnalytics.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>

#include <gtest/gtest.h>

// A planned meal with just what the store's plan actions read.
inline ProposeMealPlanOutput::Meal plannedMeal(std::optional<QString> mealType,
                                               std::optional<QString> foodId, double amountG) {
    // Fields other than these three keep their default values.
    ProposeMealPlanOutput::Meal meal;
    meal.mealType = std::move(mealType);
    meal.foodId = std::move(foodId);
    meal.amountG = amountG;
    return meal;
}

namespace {

// Hands out a new identifier per begin() and logs what is ended, so a test can match the two. It
// ends nothing itself when time runs out: a test calls `expire` to play that moment.
class RecordingGrant : public BackgroundTaskGrant {
public:
    Identifier begin(const QString&, std::function<void()> expiration) override {
        ++begun;
        // Holds just the latest handler; a second begin() replaces the first one's.
        expire = std::move(expiration);
        // Incremented before it is returned, so the first grant already differs from `invalid`.
        return ++last;
    }
    // Appended without a check, so ending the same grant twice shows up as two entries.
    void end(Identifier id) override { ended.append(id); }
    int begun = 0;
    Identifier last = invalid;
    QList<Identifier> ended;
    std::function<void()> expire;
};

// Reports whatever `value` holds at the time of the call, so a test can move the app to another
// state midway.
class FixedAppState : public AppStateProvider {
public:
    ApplicationState state() const override { return value; }
    ApplicationState value = ApplicationState::active;
};

class RecordingNotifications : public UserNotificationCenter {
public:
    NotificationAuthorizationStatus authorizationStatus() const override { return status; }
    QCoro::Task<> add(UserNotificationRequest request) override {
        // There is no suspension point here, so the request is recorded by the time the call
        // returns its task.
        added.append(request);
        co_return;
    }
    // Logs the ids and leaves `added` untouched; a test compares the two lists itself.
    void removePendingNotificationRequests(const QStringList& ids) override { removed += ids; }
    NotificationAuthorizationStatus status = NotificationAuthorizationStatus::authorized;
    QList<UserNotificationRequest> added;
    QStringList removed;
};

// Each frame becomes one `data:` line closed by a blank line, which is what ends an event in the
// stream format. Compact JSON matters, since indented output would spread a frame over several
// lines. With `done` false the body stops after the last frame, without the closing marker.
inline QByteArray sse(const QList<QJsonObject>& frames, bool done = true) {
    QByteArray body;
    for (const QJsonObject& frame : frames)
        body += "data: " + QJsonDocument(frame).toJson(QJsonDocument::Compact) + "\n\n";
    if (done)
        body += "data: [DONE]\n\n";
    return body;
}

inline QJsonObject frame(const QString& type, QJsonObject fields = {}) {
    // Inserted last, so `type` wins over an entry of the same name in `fields`.
    fields.insert(QStringLiteral("type"), type);
    return fields;
}

inline QJsonObject start(const QString& id = QStringLiteral("A1")) {
    return frame(QStringLiteral("start"), {{QStringLiteral("messageId"), id}});
}
inline QJsonObject text(const QString& id, const QString& delta) {
    return frame(QStringLiteral("text-delta"),
                 {{QStringLiteral("id"), id}, {QStringLiteral("delta"), delta}});
}
inline QJsonObject toolStart(const QString& callId, const QString& name) {
    return frame(QStringLiteral("tool-input-start"),
                 {{QStringLiteral("toolCallId"), callId}, {QStringLiteral("toolName"), name}});
}
inline QJsonObject toolOutput(const QString& callId) {
    return frame(QStringLiteral("tool-output-available"),
                 {{QStringLiteral("toolCallId"), callId},
                  {QStringLiteral("output"), QJsonObject{{QStringLiteral("ok"), true}}}});
}

// Gives a part as one colon-separated string, for example "tool:c1:search:complete" for a finished
// call c1 to a tool named search. The multi-argument arg() fills the places in a single pass, so a
// "%1" inside streamed text is left as it is.
inline QString describe(const UIMessage::Part& part) {
    if (const auto* t = part.asText())
        return QStringLiteral("text:%1:%2").arg(t->id, t->text);
    if (const auto* r = part.asReasoning())
        return QStringLiteral("reasoning:%1:%2:%3")
            .arg(r->id, r->text, r->isStreaming ? QStringLiteral("open") : QStringLiteral("shut"));
    if (const auto* tool = part.asTool()) {
        // Indexed by the numeric value of the state's kind, so this order must follow the enum's;
        // a new kind needs an entry here too.
        const char* states[] = {"pending", "complete", "error"};
        return QStringLiteral("tool:%1:%2:%3")
            .arg(tool->callId, tool->name,
                 QString::fromLatin1(states[static_cast<int>(tool->state.kind)]));
    }
    return QStringLiteral("other");
}

inline QStringList describe(const QList<UIMessage::Part>& parts) {
    QStringList out;
    for (const auto& part : parts)
        out.append(describe(part));
    return out;
}

// BackendFixture is a base class, so its backend, network, keychain and sandbox exist before the
// members below that are built from them.
class ChatStreamingStoreTest : public ::testing::Test, protected BackendFixture {
protected:
    ChatStreamingStoreTest() {
        signIn();
        // Set before the store is made, so the store never runs without the recording analytics.
        AnalyticsService::setCurrent(&analytics);
        noThreads();
        store = makeStore();
        // The handler and the scheduler below are installed on this store alone. One that a test
        // creates with makeStore() has neither until the test sets them.
        store->setSignOutHandler([this]() -> QCoro::Task<> {
            ++signOuts;
            co_return;
        });
        // Deltas stay buffered until a test fires the delayed flush itself.
        store->setDeltaFlushScheduler(
            [this](std::function<void()> flush) { flushes.append(std::move(flush)); });
    }
    ~ChatStreamingStoreTest() override {
        // The store goes first, while the analytics and the other doubles are still in place; the
        // global pointer is then cleared before the object it points to is destroyed.
        store.reset();
        AnalyticsService::setCurrent(nullptr);
    }

    // A store over the fixture's stand-ins and `chatCache` (the in-memory
    // cache by default).
    std::unique_ptr<ChatStreamingStore> makeStore(ChatLocalCache* chatCache = nullptr) {
        ChatStreamingStore::Services services;
        services.client = &client;
        services.api = &api;
        // Stores made without an argument share the fixture's cache, so a second one starts from
        // what the first one saved.
        services.cache = chatCache ? chatCache : &cache;
        services.images = &images;
        services.mutations = &mutations;
        services.backgroundTasks = &grant;
        services.appState = &appState;
        services.notifications = &notifications;
        services.clock = &clock;
        return std::make_unique<ChatStreamingStore>(services);
    }

    void noThreads() {
        backend.on("GET", "/api/chat/threads",
                   FakeBackend::Response::json(200, R"({"threads":[]})"));
    }
    void thread(const QString& day, const QByteArray& messagesJson) {
        // The constructor has already registered an empty list for this route, so tests rely on
        // the later answer being the one served. The id T1 here must match the path of the
        // messages route below.
        backend.on("GET", "/api/chat/threads",
                   FakeBackend::Response::json(
                       200, QStringLiteral(R"({"threads":[{"id":"T1","threadLocalDate":"%1",)"
                                           R"("createdAt":"2025-01-01T00:00:00Z"}]})")
                                .arg(day)
                                .toStdString()));
        backend.on("GET", "/api/chat/threads/T1/messages",
                   FakeBackend::Response::json(200, messagesJson.toStdString()));
    }
    void answer(const QByteArray& body, int status = 200) {
        FakeBackend::Response response;
        response.status = status;
        // Sent with error statuses as well, so a failed answer differs by its status and body, not
        // by its content type.
        response.headers = {{"Content-Type", "text/event-stream"}};
        response.body = body.toStdString();
        backend.on("POST", "/api/chat", response);
    }
    bool turnEnded() {
        // Waits for both conditions, and a false result means the wait ran out, so callers assert
        // on it.
        return waitUntil([&] { return !store->inFlight() && !store->streamingDate(); });
    }
    std::size_t chatPosts() const {
        std::size_t n = 0;
        for (const auto& request : backend.requests())
            n += request.path == "/api/chat";
        return n;
    }
    // Returns a copy, empty for a day without messages; call it again to see later changes.
    QList<UIMessage> day(const QString& key) const { return store->messagesByDate().value(key); }
    std::vector<FakeBackend::Request> requestsTo(const std::string& method,
                                                 const std::string& path) const {
        std::vector<FakeBackend::Request> out;
        for (const auto& request : backend.requests()) {
            if (request.method == method && request.path == path)
                out.push_back(request);
        }
        return out;
    }
    // The JSON body of the n-th request to `method path` (the last one by default).
    QJsonObject bodyOf(const std::string& method, const std::string& path, int n = -1) const {
        // A negative `n` picks the last match: with three matches, -1 gives index 2 and 3 gives an
        // empty object. The empty check comes first because size() - 1 would wrap round on an
        // unsigned zero.
        const auto matching = requestsTo(method, path);
        if (matching.empty())
            return {};
        const std::size_t index = n < 0 ? matching.size() - 1 : static_cast<std::size_t>(n);
        if (index >= matching.size())
            return {};
        return QJsonDocument::fromJson(matching[index].bodyBytes()).object();
    }
    // The messages of the last chat request, by id.
    QJsonArray sentMessages() const {
        return bodyOf("POST", "/api/chat").value(QStringLiteral("messages")).toArray();
    }
    // Hydrates today from `messagesJson` under thread T1 and waits for it.
    void hydrateToday(const QByteArray& messagesJson) {
        // The answers have to be in place before hydration asks for them. A failed assertion below
        // leaves this helper only, and the calling test carries on.
        thread(today, messagesJson);
        store->hydrateCurrentDate();
        ASSERT_TRUE(waitUntil([&] { return store->hydratedDates().contains(today); }));
        ASSERT_FALSE(store->isHydrating());
    }

    LogCapture log;
    SystemClock clock;
    ChatStreamClient client{backend.baseUrl(), &network, &keychain};
    InMemoryChatLocalCache cache;
    ImageCache images{sandbox.path(QStringLiteral("images"))};
    RecordingGrant grant;
    FixedAppState appState;
    RecordingNotifications notifications;
    RecordingAnalytics analytics;
    // Flushes the store has asked for, oldest first; a test runs one by calling it.
    QList<std::function<void()>> flushes;
    int signOuts = 0;
    std::unique_ptr<ChatStreamingStore> store;
    // Worked out once per test. Members are initialised in declaration order, so this has to stay
    // below `clock`.
    const QString today = DayKey::fromInstant(clock.now());
};

} // namespace
