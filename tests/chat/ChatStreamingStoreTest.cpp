#include "chat/ChatStreamingStore.h"

#include "cache/ImageCache.h"
#include "cache/LocalCache.h"
#include "cache/LocalChatCache.h"
#include "chat/ChatHistoryStore.h"
#include "chat/ChatLocalCache.h"
#include "chat/ChatStreamClient.h"
#include "net/APIClient.h"
#include "net/KeychainStore.h"
#include "platform/AppStateProvider.h"
#include "platform/UserDefaults.h"
#include "platform/UserNotificationCenter.h"
#include "support/AppDataSandbox.h"
#include "support/Await.h"
#include "support/FakeBackend.h"
#include "support/LogCapture.h"
#include "support/RecordingAnalytics.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>

#include <gtest/gtest.h>

namespace {

class RecordingGrant : public BackgroundTaskGrant {
public:
    Identifier begin(const QString&, std::function<void()> expiration) override {
        ++begun;
        expire = std::move(expiration);
        return ++last;
    }
    void end(Identifier id) override { ended.append(id); }
    int begun = 0;
    Identifier last = invalid;
    QList<Identifier> ended;
    std::function<void()> expire;
};

class FixedAppState : public AppStateProvider {
public:
    ApplicationState state() const override { return value; }
    ApplicationState value = ApplicationState::active;
};

class RecordingNotifications : public UserNotificationCenter {
public:
    NotificationAuthorizationStatus authorizationStatus() const override { return status; }
    QCoro::Task<> add(UserNotificationRequest request) override {
        added.append(request);
        co_return;
    }
    void removePendingNotificationRequests(const QStringList& ids) override { removed += ids; }
    NotificationAuthorizationStatus status = NotificationAuthorizationStatus::authorized;
    QList<UserNotificationRequest> added;
    QStringList removed;
};

// A declared body length that no test reaches, so that aborting the body is a
// broken transfer.
constexpr std::size_t kLongerThanSent = 1 << 20;

QByteArray sse(const QList<QJsonObject>& frames, bool done = true) {
    QByteArray body;
    for (const QJsonObject& frame : frames)
        body += "data: " + QJsonDocument(frame).toJson(QJsonDocument::Compact) + "\n\n";
    if (done)
        body += "data: [DONE]\n\n";
    return body;
}

QJsonObject frame(const QString& type, QJsonObject fields = {}) {
    fields.insert(QStringLiteral("type"), type);
    return fields;
}

QJsonObject start(const QString& id = QStringLiteral("A1")) {
    return frame(QStringLiteral("start"), {{QStringLiteral("messageId"), id}});
}
QJsonObject text(const QString& id, const QString& delta) {
    return frame(QStringLiteral("text-delta"),
                 {{QStringLiteral("id"), id}, {QStringLiteral("delta"), delta}});
}
QJsonObject toolStart(const QString& callId, const QString& name) {
    return frame(QStringLiteral("tool-input-start"),
                 {{QStringLiteral("toolCallId"), callId}, {QStringLiteral("toolName"), name}});
}
QJsonObject toolOutput(const QString& callId) {
    return frame(QStringLiteral("tool-output-available"),
                 {{QStringLiteral("toolCallId"), callId},
                  {QStringLiteral("output"), QJsonObject{{QStringLiteral("ok"), true}}}});
}

QString describe(const UIMessage::Part& part) {
    if (const auto* t = part.asText())
        return QStringLiteral("text:%1:%2").arg(t->id, t->text);
    if (const auto* r = part.asReasoning())
        return QStringLiteral("reasoning:%1:%2:%3")
            .arg(r->id, r->text, r->isStreaming ? QStringLiteral("open") : QStringLiteral("shut"));
    if (const auto* tool = part.asTool()) {
        const char* states[] = {"pending", "complete", "error"};
        return QStringLiteral("tool:%1:%2:%3")
            .arg(tool->callId, tool->name,
                 QString::fromLatin1(states[static_cast<int>(tool->state.kind)]));
    }
    return QStringLiteral("other");
}

QStringList describe(const QList<UIMessage::Part>& parts) {
    QStringList out;
    for (const auto& part : parts)
        out.append(describe(part));
    return out;
}

class ChatStreamingStoreTest : public ::testing::Test {
protected:
    ChatStreamingStoreTest() {
        keychain.save(SessionPayload{QStringLiteral("tok"), QStringLiteral("u1"), std::nullopt,
                                     std::nullopt, std::nullopt});
        BackgroundTaskGrant::setShared(&grant);
        AppStateProvider::setShared(&appState);
        UserNotificationCenter::setShared(&notifications);
        AnalyticsService::setShared(&analytics);
        noThreads();
        store = std::make_unique<ChatStreamingStore>(&client, &api, &cache, &images);
        store->setSignOutHandler([this]() -> QCoro::Task<> {
            ++signOuts;
            co_return;
        });
        // Deltas stay buffered until a test fires the delayed flush itself.
        store->setDeltaFlushScheduler(
            [this](std::function<void()> flush) { flushes.append(std::move(flush)); });
    }
    ~ChatStreamingStoreTest() override {
        store.reset();
        BackgroundTaskGrant::setShared(nullptr);
        AppStateProvider::setShared(nullptr);
        UserNotificationCenter::setShared(nullptr);
        AnalyticsService::setShared(nullptr);
    }

    void noThreads() {
        backend.on("GET", "/api/chat/threads",
                   FakeBackend::Response::json(200, R"({"threads":[]})"));
    }
    void thread(const QString& day, const QByteArray& messagesJson) {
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
        response.headers = {{"Content-Type", "text/event-stream"}};
        response.body = body.toStdString();
        backend.on("POST", "/api/chat", response);
    }
    bool turnEnded() {
        return waitUntil([&] { return !store->inFlight() && !store->streamingDate(); });
    }
    std::size_t chatPosts() const {
        std::size_t n = 0;
        for (const auto& request : backend.requests())
            n += request.path == "/api/chat";
        return n;
    }
    QList<UIMessage> day(const QString& key) const { return store->messagesByDate().value(key); }

    AppDataSandbox sandbox;
    LogCapture log;
    FakeBackend backend;
    KeychainStore keychain{sandbox.path(QStringLiteral("session"))};
    QNetworkAccessManager network;
    APIClient api{backend.baseUrl(), &keychain, &network};
    ChatStreamClient client{backend.baseUrl(), &network, &keychain};
    InMemoryChatLocalCache cache;
    ImageCache images{sandbox.path(QStringLiteral("images"))};
    RecordingGrant grant;
    FixedAppState appState;
    RecordingNotifications notifications;
    RecordingAnalytics analytics;
    QList<std::function<void()>> flushes;
    int signOuts = 0;
    std::unique_ptr<ChatStreamingStore> store;
    const QString today = ChatHistoryStore::todayKey();
};

} // namespace

TEST_F(ChatStreamingStoreTest, EventSequencesGrowTheAssistantMessage) {
    struct Case {
        const char* name;
        QList<QJsonObject> frames;
        QStringList parts;
    };
    const QString t1 = QStringLiteral("t1");
    const QList<Case> cases{
        {"deltas of one part join", {start(), text(t1, "Hel"), text(t1, "lo")}, {"text:t1:Hello"}},
        {"a tool part between deltas of one id splits the text",
         {start(), text(t1, "a"), toolStart("c1", "logWeight"), text(t1, "b")},
         {"text:t1:a", "tool:c1:logWeight:pending", "text:t1:b"}},
        {"tool parts settle",
         {start(), toolStart("c1", "logWeight"), toolOutput("c1"), toolStart("c2", "searchFoods"),
          frame("tool-output-error", {{"toolCallId", "c2"}, {"errorText", "boom"}})},
         {"tool:c1:logWeight:complete", "tool:c2:searchFoods:error"}},
        {"reasoning closes at the end of the message",
         {start(), frame("reasoning-start", {{"id", "r1"}}),
          frame("reasoning-delta", {{"id", "r1"}, {"delta", "hm"}}), text(t1, "ok")},
         {"reasoning:r1:hm:shut", "text:t1:ok"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        store = std::make_unique<ChatStreamingStore>(&client, &api, &cache, &images);
        store->setDeltaFlushScheduler([](std::function<void()>) {});
        answer(sse(c.frames + QList<QJsonObject>{frame("finish")}));
        store->send(QStringLiteral("hi"), {});
        ASSERT_TRUE(turnEnded());
        const QList<UIMessage> messages = day(today);
        ASSERT_EQ(messages.size(), 2);
        EXPECT_EQ(messages[0].role, UIMessage::Role::user);
        EXPECT_EQ(describe(messages[1].parts), c.parts);
        EXPECT_EQ(cache.messages(today), messages);
    }
}

TEST_F(ChatStreamingStoreTest, ATurnSurvivesARestartThroughTheLocalCache) {
    const QString storePath = sandbox.path(QStringLiteral("data/LocalCache.store"));
    UserDefaults defaults(sandbox.path(QStringLiteral("data/defaults.cbor")));
    QList<UIMessage> shown;
    {
        LocalCache local(storePath, &defaults);
        LocalChatCache chatCache(&local);
        store = std::make_unique<ChatStreamingStore>(&client, &api, &chatCache, &images);
        store->setDeltaFlushScheduler([](std::function<void()>) {});
        answer(sse({start(), text(QStringLiteral("t1"), QStringLiteral("Logged.")),
                    frame(QStringLiteral("finish"))}));
        store->send(QStringLiteral("hi"), {});
        ASSERT_TRUE(turnEnded());
        shown = day(today);
        store.reset();
    }
    ASSERT_EQ(shown.size(), 2);
    LocalCache reopened(storePath, &defaults);
    EXPECT_EQ(reopened.messages(today), shown);
}

TEST_F(ChatStreamingStoreTest, DeltasWaitForTheDelayedFlushOrTheNextOtherEvent) {
    UIStreamEvent started;
    started.kind = UIStreamEvent::Kind::assistantMessageStarted;
    started.messageId = QStringLiteral("A1");
    store->applyStreamEvent(started, today);
    for (const char* piece : {"a", "b", "c"}) {
        UIStreamEvent delta;
        delta.kind = UIStreamEvent::Kind::textAppended;
        delta.messageId = QStringLiteral("A1");
        delta.partId = QStringLiteral("t1");
        delta.delta = QString::fromLatin1(piece);
        store->applyStreamEvent(delta, today);
    }
    EXPECT_TRUE(day(today).first().parts.isEmpty());
    ASSERT_EQ(flushes.size(), 1);
    flushes.first()();
    EXPECT_EQ(describe(day(today).first().parts), QStringList{"text:t1:abc"});
    EXPECT_FALSE(store->deltaFlushScheduled());
}

TEST_F(ChatStreamingStoreTest, TurnFailuresLeaveTheirError) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::optional<ChatStreamError::Case> error;
        int signOuts;
    };
    const QList<Case> cases{
        {"stream server error", [&] { answer("oops", 500); }, ChatStreamError::Case::server, 0},
        {"stream 401 is stored, no sign-out", [&] { answer("", 401); },
         ChatStreamError::Case::unauthorized, 0},
        {"history 401 signs out",
         [&] { backend.on("GET", "/api/chat/threads", FakeBackend::Response::json(401, "{}")); },
         ChatStreamError::Case::unauthorized, 1},
        {"history server error",
         [&] { backend.on("GET", "/api/chat/threads", FakeBackend::Response::json(503, "x")); },
         ChatStreamError::Case::server, 0},
        {"history decoding",
         [&] { backend.on("GET", "/api/chat/threads", FakeBackend::Response::json(200, "[]")); },
         ChatStreamError::Case::decoding, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        noThreads();
        signOuts = 0;
        store = std::make_unique<ChatStreamingStore>(&client, &api, &cache, &images);
        store->setSignOutHandler([this]() -> QCoro::Task<> {
            ++signOuts;
            co_return;
        });
        c.arrange();
        store->send(QStringLiteral("hi"), {});
        ASSERT_TRUE(turnEnded());
        ASSERT_EQ(store->streamErrorByDate().contains(today), c.error.has_value());
        if (c.error) {
            EXPECT_EQ(store->streamErrorByDate().find(today)->kind(), *c.error);
        }
        EXPECT_EQ(signOuts, c.signOuts);
        EXPECT_EQ(store->streamBackgroundTaskID(), BackgroundTaskGrant::invalid);
    }
}

TEST_F(ChatStreamingStoreTest, TransportFailureRecoversFromHistoryOrStoresTheError) {
    auto body = backend.onStream("POST", "/api/chat", 200, {}, kLongerThanSent);
    store->send(QStringLiteral("hi"), {});
    ASSERT_TRUE(waitUntil([&] { return chatPosts() == 1; }));
    body.abort();
    ASSERT_TRUE(turnEnded());
    // The error is stored once the history check behind it has answered.
    ASSERT_TRUE(waitUntil([&] { return store->streamErrorByDate().contains(today); }));
    EXPECT_EQ(store->streamErrorByDate().find(today)->kind(), ChatStreamError::Case::transport);

    // The backend finished the answer after all: the retry recovers it and
    // sends nothing again.
    const QString userId = day(today).first().id;
    thread(today, QStringLiteral(
                      R"({"messages":[)"
                      R"({"id":"%1","role":"user","parts":[{"type":"text","text":"hi"}]},)"
                      R"({"id":"A9","role":"assistant","parts":[{"type":"text","text":"yo"}]}]})")
                      .arg(userId)
                      .toUtf8());
    store->retryLastTurn();
    ASSERT_TRUE(waitUntil([&] { return !store->streamErrorByDate().contains(today); }));
    EXPECT_EQ(day(today).size(), 2);
    EXPECT_EQ(chatPosts(), 1u);
}

TEST_F(ChatStreamingStoreTest, StopCancelsQuietlyAndPausesTheQueue) {
    auto body = backend.onStream("POST", "/api/chat");
    store->send(QStringLiteral("A"), {});
    ASSERT_TRUE(waitUntil([&] { return chatPosts() == 1; }));
    store->send(QStringLiteral("B"), {});
    store->send(QStringLiteral("C"), {});
    EXPECT_EQ(store->pendingQueue().size(), 2);
    // Another retry while the turn runs changes nothing.
    store->retryLastTurn();
    store->sendQueuedRow(0);
    EXPECT_EQ(store->pendingQueue().size(), 2);

    store->stop();
    EXPECT_FALSE(store->inFlight());
    EXPECT_TRUE(store->queuePausedAfterStop());
    ASSERT_TRUE(turnEnded());
    EXPECT_FALSE(store->streamErrorByDate().contains(today));

    // Sending row 0 takes B only; C stays queued, and the finished reply then
    // drains it into the next batch.
    answer(sse({start(QStringLiteral("A2")), frame("finish")}));
    store->sendQueuedRow(0);
    EXPECT_FALSE(store->queuePausedAfterStop());
    ASSERT_EQ(store->pendingQueue().size(), 1);
    EXPECT_EQ(store->pendingQueue().first().text, QStringLiteral("C"));
    ASSERT_TRUE(waitUntil([&] { return chatPosts() == 3; }));
    ASSERT_TRUE(turnEnded());
    EXPECT_TRUE(store->pendingQueue().isEmpty());
    QStringList users;
    for (const UIMessage& message : day(today)) {
        if (message.role == UIMessage::Role::user)
            users.append(describe(message.parts).join(QString()));
    }
    EXPECT_EQ(users.size(), 3);
}

TEST_F(ChatStreamingStoreTest, RemovingTheLastQueuedRowEndsThePause) {
    auto body = backend.onStream("POST", "/api/chat");
    store->send(QStringLiteral("A"), {});
    ASSERT_TRUE(waitUntil([&] { return chatPosts() == 1; }));
    store->send(QStringLiteral("B"), {});
    store->stop();
    ASSERT_TRUE(store->queuePausedAfterStop());
    store->removeQueuedRow(store->pendingQueue().first().id);
    EXPECT_TRUE(store->pendingQueue().isEmpty());
    EXPECT_FALSE(store->queuePausedAfterStop());
    ASSERT_TRUE(turnEnded());
}

TEST_F(ChatStreamingStoreTest, FailedBatchReturnsItsRowsToTheFrontOfTheQueue) {
    auto body = backend.onStream("POST", "/api/chat");
    store->send(QStringLiteral("A"), {});
    ASSERT_TRUE(waitUntil([&] { return chatPosts() == 1; }));
    store->send(QStringLiteral("B"), {});
    store->send(QStringLiteral("C"), {});
    store->stop();
    ASSERT_TRUE(turnEnded());
    answer("down", 500);
    store->sendWithPausedQueue(QStringLiteral("D"), {});
    EXPECT_TRUE(store->inFlightBatchStash().has_value());
    ASSERT_TRUE(turnEnded());
    QStringList queued;
    for (const auto& row : store->pendingQueue())
        queued.append(row.text);
    EXPECT_EQ(queued, (QStringList{"B", "C", "D"}));
    EXPECT_EQ(day(today).size(), 1); // only A remains
    EXPECT_EQ(cache.messages(today).size(), 1);
}

TEST_F(ChatStreamingStoreTest, SecondFinishOfATurnLeavesTheNextBatchAlone) {
    auto body = backend.onStream("POST", "/api/chat");
    store->send(QStringLiteral("A"), {});
    ASSERT_TRUE(waitUntil([&] { return chatPosts() == 1; }));
    store->send(QStringLiteral("B"), {});
    // The next batch hangs on its own stream, so the old turn's end comes
    // while it runs.
    auto next = backend.onStream("POST", "/api/chat", 200, {}, kLongerThanSent);
    body.write(sse({start(), text("t1", "x"), frame("finish")}, false));
    ASSERT_TRUE(waitUntil([&] { return store->inFlightBatchStash().has_value(); }));
    body.finish();
    ASSERT_TRUE(waitUntil([&] { return chatPosts() == 2; }));
    QTest::qWait(100);
    EXPECT_TRUE(store->inFlight());
    EXPECT_TRUE(store->inFlightBatchStash().has_value());
    EXPECT_EQ(store->streamingDate(), today);
    EXPECT_NE(store->streamBackgroundTaskID(), BackgroundTaskGrant::invalid);

    // The batch then fails: its row is queued again.
    next.write("data: {\"type\":\"start\"}\n\n");
    next.abort();
    ASSERT_TRUE(turnEnded());
    ASSERT_EQ(store->pendingQueue().size(), 1);
    EXPECT_EQ(store->pendingQueue().first().text, QStringLiteral("B"));
}

TEST_F(ChatStreamingStoreTest, EffectsOfATurnGoToItsOwnDay) {
    auto body = backend.onStream("POST", "/api/chat");
    store->send(QStringLiteral("hi"), {});
    ASSERT_TRUE(waitUntil([&] { return chatPosts() == 1; }));
    const QString other = QStringLiteral("2020-01-01");
    store->selectDate(other);
    body.write(sse({start(), text("t1", "late"), frame("finish")}));
    body.finish();
    ASSERT_TRUE(turnEnded());
    ASSERT_EQ(day(today).size(), 2);
    EXPECT_EQ(describe(day(today)[1].parts), QStringList{"text:t1:late"});
    EXPECT_TRUE(day(other).isEmpty());
    EXPECT_EQ(store->pendingOffDayCompletion(), today);
}

TEST_F(ChatStreamingStoreTest, SwitchingDaysKeepsQueuedMessagesWithTheirDay) {
    auto body = backend.onStream("POST", "/api/chat");
    store->send(QStringLiteral("A"), {});
    ASSERT_TRUE(waitUntil([&] { return chatPosts() == 1; }));
    store->send(QStringLiteral("B"), {});
    store->selectDate(QStringLiteral("2020-01-01"));
    EXPECT_TRUE(store->pendingQueue().isEmpty());
    store->selectDate(today);
    ASSERT_EQ(store->pendingQueue().size(), 1);
    EXPECT_TRUE(store->queuePausedAfterStop());
    body.finish();
}

TEST_F(ChatStreamingStoreTest, CardActionGateBlocksPendingAndDoneButRetriesFailed) {
    backend.on("POST", "/api/tools/confirm-memory", FakeBackend::Response::json(500, "no"));
    const ProposeMemoryOutput memory{"chip", "pref", "oats", "chat", std::nullopt};
    store->keepMemory(QStringLiteral("c1"), memory);
    EXPECT_EQ(store->cardActions().value("c1").status, CardActionRecord::Status::pending);
    store->confirmFoodAdd(QStringLiteral("c1"), {}, false); // blocked by the pending record
    ASSERT_TRUE(waitUntil([&] {
        return store->cardActions().value("c1").status == CardActionRecord::Status::failed;
    }));
    EXPECT_FALSE(store->keptMemoryCallIds().contains("c1"));
    EXPECT_EQ(backend.requestCount(), 1u);

    backend.on("POST", "/api/tools/confirm-memory",
               FakeBackend::Response::json(200, R"({"memoryId":"m1"})"));
    store->keepMemory(QStringLiteral("c1"), memory);
    ASSERT_TRUE(waitUntil(
        [&] { return store->cardActions().value("c1").status == CardActionRecord::Status::done; }));
    EXPECT_EQ(store->cardActions().value("c1").resultId, QStringLiteral("m1"));
    EXPECT_EQ(cache.loadCardActions().value("c1").status, CardActionRecord::Status::done);
    store->discardPlan(QStringLiteral("c1")); // done blocks
    EXPECT_EQ(store->cardActions().value("c1").type, QStringLiteral("keepMemory"));
    QStringList statuses;
    for (const auto& capture : analytics.captures)
        statuses.append(capture.properties.value("status").toString());
    EXPECT_EQ(statuses, (QStringList{"failed", "done"}));
}

TEST_F(ChatStreamingStoreTest, PendingRecordLeftByACrashCountsAsFailed) {
    cache.setCardAction(CardActionRecord{"commitPlan", CardActionRecord::Status::pending,
                                         QDateTime::currentDateTimeUtc(), std::nullopt},
                        "c9");
    cache.setCardAction(CardActionRecord{"keepMemory", CardActionRecord::Status::done,
                                         QDateTime::currentDateTimeUtc(), "m1"},
                        "c1");
    ChatStreamingStore restored(&client, &api, &cache, &images);
    EXPECT_EQ(restored.cardActions().value("c9").status, CardActionRecord::Status::failed);
    EXPECT_EQ(restored.keptMemoryCallIds(), QSet<QString>{"c1"});
}

TEST_F(ChatStreamingStoreTest, CommitAndEatFailsWhenVerifyFails) {
    backend.on("POST", "/api/tools/commit-meal-plan",
               FakeBackend::Response::json(200, R"({"planId":"p1","entryIds":["e1"]})"));
    backend.on("POST", "/api/tools/verify-meal-entries", FakeBackend::Response::json(500, "x"));
    ProposeMealPlanOutput plan;
    plan.meals = {{QStringLiteral("lunch"), QStringLiteral("f1"), 100}};
    store->commitAndEat(QStringLiteral("c1"), plan);
    ASSERT_TRUE(waitUntil([&] {
        return store->cardActions().value("c1").status == CardActionRecord::Status::failed;
    }));
    EXPECT_EQ(store->cardActions().value("c1").resultId, QStringLiteral("p1"));
    EXPECT_TRUE(notifications.removed.isEmpty());
}
