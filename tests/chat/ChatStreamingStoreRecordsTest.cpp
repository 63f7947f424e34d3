// The chat store's records and day operations that screens call: card
// actions restored from the server's history, undoing a kept memory, a food's
// visibility, undo of the last send, the hydration retry and a seeded answer.

#include "chat/ChatStreamingStoreFixture.h"

namespace {

// `type` and `status` are inserted last and replace entries of the same name in `more`.
QJsonObject action(const QString& type, const QString& status, QJsonObject more = {}) {
    more.insert("type", type);
    more.insert("status", status);
    return more;
}

// Builds a finished tool call. Without actions the "actions" key is left out altogether instead of
// being sent as an empty array.
QJsonObject toolPart(const QString& callId, const QJsonArray& actions = {}) {
    QJsonObject part{{"type", "tool-proposeFoodAdd"},
                     {"toolCallId", callId},
                     {"state", "output-available"},
                     {"output", QJsonObject{{"name", "Oat bar"}}}};
    if (!actions.isEmpty())
        part.insert("actions", actions);
    return part;
}

// Puts the given parts into a single assistant message, M1, in the shape the messages route
// answers with.
QByteArray history(const QJsonArray& parts) {
    const QJsonArray messages{QJsonObject{{"id", "M1"},
                                          {"role", "assistant"},
                                          {"parts", parts},
                                          {"createdAt", "2025-01-01T00:00:01Z"}}};
    return QJsonDocument(QJsonObject{{"messages", messages}}).toJson(QJsonDocument::Compact);
}

CardActionRecord stored(const QString& type, CardActionRecord::Status status,
                        const QString& resultId) {
    return {type, status, QDateTime::currentDateTimeUtc(), resultId};
}

} // namespace

// Runs every case through one hydration: each becomes a tool part of the same message, keyed by
// its own call id. The expected rule is that the last action that is done and is not a visibility
// choice becomes the card's record, unless the card already has a done record.
TEST_F(ChatStreamingStoreTest, CardActionsAreRestoredFromTheServersHistory) {
    struct Case {
        // Doubles as the case's name in failure traces, so it must be unique or two cases would
        // share one record.
        const char* callId;
        QJsonArray actions;
        std::optional<CardActionRecord> before;
        std::optional<QString> type;     // none: no record afterwards
        std::optional<QString> resultId; // of the record afterwards
    };
    // Carries all three id sources at once. The first case expects R from result.id, and the next
    // two drop one source each to reach X and then F.
    const QJsonObject ids{{"result", QJsonObject{{"id", "R"}}}, {"resultId", "X"}, {"foodId", "F"}};
    const QList<Case> cases{
        {"result.id first", {action("confirmFoodAdd", "done", ids)}, {}, "confirmFoodAdd", "R"},
        {"then resultId",
         {action("confirmFoodAdd", "done", {{"resultId", "X"}, {"foodId", "F"}})},
         {},
         "confirmFoodAdd",
         "X"},
        {"then foodId",
         {action("confirmFoodAdd", "done", {{"foodId", "F"}})},
         {},
         "confirmFoodAdd",
         "F"},
        {"a later visibility choice is skipped",
         {action("confirmFoodAdd", "done", {{"resultId", "A"}}),
          action("setVisibility", "done", {{"resultId", "V"}})},
         {},
         "confirmFoodAdd",
         "A"},
        {"a later action that is not done is skipped",
         {action("commitPlan", "done", {{"resultId", "P"}}),
          action("discarded", "failed", {{"resultId", "D"}})},
         {},
         "commitPlan",
         "P"},
        {"nothing done, no record", {action("commitPlan", "pending")}, {}, {}, {}},
        {"done is not overwritten",
         {action("commitPlan", "done", {{"resultId", "new"}})},
         stored("commitPlan", CardActionRecord::Status::done, "old"),
         "commitPlan",
         "old"},
        {"failed is overwritten",
         {action("commitPlan", "done", {{"resultId", "new"}})},
         stored("commitPlan", CardActionRecord::Status::failed, "old"),
         "commitPlan",
         "new"},
        {"a kept memory",
         {action("keepMemory", "done", {{"resultId", "mem"}})},
         {},
         "keepMemory",
         "mem"},
    };
    QJsonArray parts;
    for (const Case& c : cases) {
        parts.append(toolPart(c.callId, c.actions));
        // Seeded before hydration, so that the merge with the server's history meets an existing
        // record.
        if (c.before)
            store->cards().setCardAction(c.before, c.callId);
    }
    hydrateToday(history(parts));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.callId);
        const auto found = store->cards().records().constFind(c.callId);
        // An unset type means the card must have no record at all, so there are no fields to
        // compare.
        if (!c.type) {
            EXPECT_EQ(found, store->cards().records().cend());
            continue;
        }
        ASSERT_NE(found, store->cards().records().cend());
        EXPECT_EQ(found->type, *c.type);
        EXPECT_EQ(found->status, CardActionRecord::Status::done);
        EXPECT_EQ(found->resultId, c.resultId);
        // The local cache must hold the same record as the store, or the card would differ after a
        // restart.
        EXPECT_EQ(cache.loadCardActions().value(c.callId), *found);
    }
    // Of the nine cases just one ends in a keepMemory record, so the set holds that call id and no
    // other.
    EXPECT_EQ(store->cards().keptMemoryCallIds(), QSet<QString>{"a kept memory"});
}

// The card is marked undone at once, and the answer then decides whether the mark stays. Several
// answers share status 200 and differ in their body, so the status alone cannot settle the
// outcome.
TEST_F(ChatStreamingStoreTest, UndoingAKeptMemoryFollowsTheForgetAnswer) {
    struct Case {
        const char* name;
        FakeBackend::Response answer;
        bool undone;
    };
    const QList<Case> cases{
        {"forgotten", FakeBackend::Response::json(200, R"({"ok":true,"id":"m1"})"), true},
        // Forgotten elsewhere already (the memories screen, another device):
        // it is gone, so the card stays undone.
        {"already forgotten", FakeBackend::Response::json(200, R"({"error":"memory_not_found"})"),
         true},
        {"refused", FakeBackend::Response::json(200, R"({"ok":false,"reason":"locked"})"), false},
        {"handler error", FakeBackend::Response::json(200, R"({"error":"nope"})"), false},
        {"server down", FakeBackend::Response::json(500, "x"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a new store, but the backend keeps its request log across cases, which is
        // why requests are counted from `before`.
        store = makeStore();
        backend.on("POST", "/api/tools/forget-memory", c.answer);
        const std::size_t before = requestsTo("POST", "/api/tools/forget-memory").size();
        store->cards().undoMemory(QStringLiteral("call"), QStringLiteral("m1"));
        // Checked before anything waits, so the mark has to be set within the call itself.
        EXPECT_TRUE(store->cards().undoneMemoryCallIds().contains("call"));
        // A second tap while the first runs sends nothing.
        store->cards().undoMemory(QStringLiteral("call"), QStringLiteral("m1"));
        ASSERT_TRUE(waitUntil(
            [&] { return requestsTo("POST", "/api/tools/forget-memory").size() == before + 1; }));
        EXPECT_EQ(bodyOf("POST", "/api/tools/forget-memory").value("id"), "m1");
        if (c.undone) {
            // A mark that stays gives no change to wait for, so this allows time for the answer to
            // arrive and for a wrong rollback to show.
            QTest::qWait(50);
            EXPECT_TRUE(store->cards().undoneMemoryCallIds().contains("call"));
        } else {
            // The memory is still stored: the card shows it kept again.
            EXPECT_TRUE(
                waitUntil([&] { return !store->cards().undoneMemoryCallIds().contains("call"); }));
        }
    }
}

TEST_F(ChatStreamingStoreTest, AFoodsVisibilityIsSavedOrLeftAsItWas) {
    // Loads a message containing the call food1, which the recording step at the end refers to.
    hydrateToday(history({toolPart("food1")}));
    struct Case {
        const char* name;
        FakeBackend::Response answer;
        bool saved;
    };
    const QList<Case> cases{
        {"saved", FakeBackend::Response::json(200, R"({"id":"f9","isPublic":true})"), true},
        {"handler error", FakeBackend::Response::json(200, R"({"error":"nope"})"), false},
        {"server down", FakeBackend::Response::json(500, "x"), false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case uses a new food, f1 to f3. The cache is shared, so reusing f1 would let the
        // choice saved by the first case hide whether a later failure stored anything. The first
        // answer names f9, yet the choice is looked up under the id that was requested.
        const QString foodId = QStringLiteral("f%1").arg(++n);
        backend.on("POST", "/api/tools/update-food", c.answer);
        const bool result = await(store->cards().updateFoodVisibility(foodId, true));
        EXPECT_EQ(result, c.saved);
        // A failure leaves the stored choice as it was, so the card rolls back.
        EXPECT_EQ(cache.foodVisibility(foodId), c.saved ? std::optional<bool>(true) : std::nullopt);
    }

    // The choice is also recorded with the chat; a failed record is logged.
    backend.on("POST", "/api/chat/record-tool-action", FakeBackend::Response::json(500, "x"));
    store->cards().setFoodVisibility(QStringLiteral("food1"), false);
    // setFoodVisibility() is not awaited here, so the log line serves as the signal that the
    // request was answered; its body can be read after that.
    ASSERT_TRUE(waitUntil([&] {
        for (const auto& line : log.texts(QStringLiteral("com.kolvane.app.ChatHistory")))
            if (line.contains("recordToolAction failed"))
                return true;
        return false;
    }));
    const QJsonObject ref = bodyOf("POST", "/api/chat/record-tool-action");
    EXPECT_EQ(ref.value("action").toObject().value("value"), (QJsonObject{{"isPublic", false}}));
}

// Traces the day's message count: the first send leaves 2 (the user's message and an empty
// answer), the failed second one makes 3, and the two undos bring it to 2 and then 0.
TEST_F(ChatStreamingStoreTest, UndoLastSendTakesBackTheMessageAndItsEmptyAnswer) {
    // No text frame lies between start and finish, so the answer exists but has no content.
    answer(sse({start(QStringLiteral("A1")), frame("finish")}));
    store->send(QStringLiteral("oops"), {});
    ASSERT_TRUE(turnEnded());
    ASSERT_EQ(day(today).size(), 2);
    // The server error adds no assistant message, so this send contributes one message and a
    // stream error.
    answer("down", 500);
    store->send(QStringLiteral("kept"), {});
    ASSERT_TRUE(turnEnded());
    ASSERT_EQ(day(today).size(), 3);
    ASSERT_TRUE(store->streamErrorByDate().contains(today));

    store->undoLastSend();
    ASSERT_EQ(day(today).size(), 2);
    EXPECT_FALSE(store->streamErrorByDate().contains(today));
    // Cleared even though "oops" is still in the day, so the second undo has to work without it.
    EXPECT_FALSE(store->lastUserText().has_value());
    // The undo must reach the cache too, or the removed message would come back on the next load.
    EXPECT_EQ(cache.messages(today), day(today));
    // The answered send ends in an empty answer: both go.
    store->undoLastSend();
    EXPECT_TRUE(day(today).isEmpty());
    EXPECT_TRUE(cache.messages(today).isEmpty());
}

TEST_F(ChatStreamingStoreTest, RetryHydrationLoadsTheDayAfterAFailure) {
    // Replaces the constructor's empty list, so the load fails at its first request.
    backend.on("GET", "/api/chat/threads", FakeBackend::Response::json(500, "x"));
    store->hydrateCurrentDate();
    ASSERT_TRUE(waitUntil([&] { return store->hydrationErrorByDate().contains(today); }));
    // A failed day must not count as loaded.
    EXPECT_FALSE(store->hydratedDates().contains(today));

    thread(today, history({toolPart("food1")}));
    store->retryHydration();
    ASSERT_TRUE(waitUntil([&] { return store->hydratedDates().contains(today); }));
    EXPECT_FALSE(store->hydrationErrorByDate().contains(today));
    ASSERT_EQ(day(today).size(), 1);
    EXPECT_EQ(day(today).first().id, "M1");
    // A retry loads the day afresh, but not while a load runs.
    const std::size_t fetches = requestsTo("GET", "/api/chat/threads/T1/messages").size();
    // Both calls run without returning to the event loop, so the second finds the first load still
    // under way and must be dropped.
    store->retryHydration();
    store->retryHydration();
    ASSERT_TRUE(waitUntil([&] { return !store->isHydrating(); }));
    // Gives a stray second fetch time to reach the backend before the count is checked.
    QTest::qWait(50);
    EXPECT_EQ(requestsTo("GET", "/api/chat/threads/T1/messages").size(), fetches + 1);
}

// Seeding both adds the message and marks the day as hydrated; without the mark, the next
// hydration could replace the welcome text with the server's empty history.
TEST_F(ChatStreamingStoreTest, ASeededAnswerStandsForTheDaysHistory) {
    store->seedAssistantMessage(QStringLiteral("Welcome!"));
    ASSERT_EQ(day(today).size(), 1);
    EXPECT_EQ(day(today).first().role, UIMessage::Role::assistant);
    ASSERT_EQ(day(today).first().parts.size(), 1);
    EXPECT_EQ(day(today).first().parts.first().asText()->text, "Welcome!");
    EXPECT_TRUE(store->hydratedDates().contains(today));
    // The day counts as loaded: hydration leaves the seed alone.
    store->hydrateCurrentDate();
    // The absence of a request cannot be waited for, so a short pause gives an unwanted one the
    // chance to appear. The list must be empty for the whole test, which also shows that seeding
    // asks the server for no threads.
    QTest::qWait(50);
    EXPECT_TRUE(requestsTo("GET", "/api/chat/threads").empty());
    EXPECT_EQ(day(today).first().parts.first().asText()->text, "Welcome!");
}
