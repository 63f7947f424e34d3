/*
 * Drives a ChatStreamingStore through whole chat turns against a scripted backend and checks what
 * each turn leaves in the day's messages, the queue, the stored errors, the cards and the local
 * cache. A typical test scripts the backend's answer first, then calls send(), waits for the turn
 * to end and reads the results back, because the store works asynchronously. Tests that need
 * control in mid-turn hold a stream open and wait for the POST to arrive before they queue, stop,
 * switch days or break the body off. The store, cache, backend and recorders come from the
 * fixture, so table-driven tests build a new store and reset the shared recorders for each case.
 */
#include "chat/ChatStreamingStoreFixture.h"
#include "platform/UploadJPEGData.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>

#include <atomic>

namespace {

// A declared body length that no test reaches, so that breaking the body off
// is a broken transfer.
constexpr std::size_t kLongerThanSent = 1 << 20;

} // namespace

// Each case feeds a list of stream frames through one real turn and compares the resulting
// assistant message with short descriptions of its parts. The same messages must also be in the
// cache, so a change to how parts are built is checked in both places.
TEST_F(ChatStreamingStoreTest, EventSequencesGrowTheAssistantMessage) {
    struct Case {
        const char* name;
        // Frames without the closing finish, which the loop appends for each case.
        QList<QJsonObject> frames;
        // Expected parts in order, as describe() prints them: kind, id, then content or state, for
        // example "tool:c1:logWeight:error".
        QStringList parts;
    };
    const QString t1 = QStringLiteral("t1");
    // Deltas join only while they extend the same open part: "a", a tool, then "b" under id t1
    // gives two text parts that both keep the id t1. A later step that reuses an id gets a suffix
    // instead, so the second "0" becomes "0~2" and the second "r" becomes "r~2". Tool outputs are
    // matched by toolCallId, not by position, which is why c2 can settle before c1.
    const QList<Case> cases{
        {"deltas of one part join", {start(), text(t1, "Hel"), text(t1, "lo")}, {"text:t1:Hello"}},
        {"a tool part between deltas of one id splits the text",
         {start(), text(t1, "a"), toolStart("c1", "logWeight"), text(t1, "b")},
         // The call never got its result: its card fails with the turn.
         {"text:t1:a", "tool:c1:logWeight:error", "text:t1:b"}},
        {"tool parts settle",
         {start(), toolStart("c1", "logWeight"), toolOutput("c1"), toolStart("c2", "searchFoods"),
          frame("tool-output-error", {{"toolCallId", "c2"}, {"errorText", "boom"}})},
         {"tool:c1:logWeight:complete", "tool:c2:searchFoods:error"}},
        {"cards started before their outputs each settle their own",
         {start(), toolStart("c1", "logWeight"), toolStart("c2", "searchFoods"),
          toolStart("c3", "logWeight"), toolOutput("c2"),
          frame("tool-output-error", {{"toolCallId", "c1"}, {"errorText", "boom"}}),
          toolOutput("c3")},
         {"tool:c1:logWeight:error", "tool:c2:searchFoods:complete", "tool:c3:logWeight:complete"}},
        {"reasoning closes at the end of the message",
         {start(), frame("reasoning-start", {{"id", "r1"}}),
          frame("reasoning-delta", {{"id", "r1"}, {"delta", "hm"}}), text(t1, "ok")},
         {"reasoning:r1:hm:shut", "text:t1:ok"}},
        {"a step that numbers its parts from 0 again starts new parts",
         {start(), frame("start-step"), frame("reasoning-start", {{"id", "r"}}),
          frame("reasoning-delta", {{"id", "r"}, {"delta", "plan"}}),
          frame("reasoning-end", {{"id", "r"}}), frame("text-start", {{"id", "0"}}),
          text(QStringLiteral("0"), "Add some greens."), frame("text-end", {{"id", "0"}}),
          frame("finish-step"), frame("start-step"), frame("reasoning-start", {{"id", "r"}}),
          frame("reasoning-delta", {{"id", "r"}, {"delta", "ask"}}),
          frame("reasoning-end", {{"id", "r"}}), frame("text-start", {{"id", "0"}}),
          text(QStringLiteral("0"), "Anything else?"), frame("text-end", {{"id", "0"}}),
          frame("finish-step")},
         {"reasoning:r:plan:shut", "text:0:Add some greens.", "reasoning:r~2:ask:shut",
          "text:0~2:Anything else?"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        store = makeStore();
        // This scheduler drops the callback, so a delayed flush cannot run. Text must therefore
        // reach the message through the next event that is not a delta, or through the finish,
        // which also makes the result independent of timing.
        store->setDeltaFlushScheduler([](std::function<void()>) {});
        answer(sse(c.frames + QList<QJsonObject>{frame("finish")}));
        store->send(QStringLiteral("hi"), {});
        ASSERT_TRUE(turnEnded());
        const QList<UIMessage> messages = day(today);
        // One user message and one assistant message; a larger count would mean that messages of
        // the previous case had leaked into this one.
        ASSERT_EQ(messages.size(), 2);
        EXPECT_EQ(messages[0].role, UIMessage::Role::user);
        EXPECT_EQ(describe(messages[1].parts), c.parts);
        EXPECT_EQ(cache.messages(today), messages);
    }
}

// Plays a turn into a LocalCache on disk, closes it, and opens a second one on the same path. What
// the second one reads must equal what the first store showed, part for part.
TEST_F(ChatStreamingStoreTest, ATurnSurvivesARestartThroughTheLocalCache) {
    const QString storePath = sandbox.path(QStringLiteral("data/LocalCache.store"));
    // Declared outside the inner block because both caches are given this same object, the one
    // that is closed and the one that is opened again.
    UserDefaults defaults(sandbox.path(QStringLiteral("data/defaults.cbor")));
    QList<UIMessage> shown;
    {
        LocalCache local(storePath, &defaults, clock);
        LocalChatCache chatCache(&local);
        store = makeStore(&chatCache);
        store->setDeltaFlushScheduler([](std::function<void()>) {});
        answer(sse({start(), text(QStringLiteral("t1"), QStringLiteral("Logged.")),
                    frame(QStringLiteral("finish"))}));
        store->send(QStringLiteral("hi"), {});
        ASSERT_TRUE(turnEnded());
        shown = day(today);
        // The store was given a pointer to chatCache and is held by the fixture, so it would
        // outlive the block. It has to go before chatCache and local are destroyed at the closing
        // brace.
        store.reset();
    }
    // Without this check, two empty lists would compare equal below and the test would pass with
    // nothing saved.
    ASSERT_EQ(shown.size(), 2);
    LocalCache reopened(storePath, &defaults, clock);
    EXPECT_EQ(reopened.messages(today), shown);
}

// A U+FEFF that a text, a reasoning, a tool's input or its output begins
// with is a character like any other: the answer shows it, and the local
// cache gives it back after a restart.
TEST_F(ChatStreamingStoreTest, TextKeepsALeadingZeroWidthNoBreakSpace) {
    // U+FEFF is also the byte order mark, which text decoders commonly drop at the start of their
    // input. Each value that is decoded or stored on its own is therefore a place where it could
    // get lost.
    const QString mark(QChar(0xFEFF));
    const QString storePath = sandbox.path(QStringLiteral("data/LocalCache.store"));
    UserDefaults defaults(sandbox.path(QStringLiteral("data/defaults.cbor")));
    // The mark leads a reasoning delta, a first text delta, a tool input value and a tool output
    // value. In the second text delta it follows a newline, so it also sits in the middle of the
    // joined text.
    const QByteArray body = sse(
        {start(), frame("reasoning-delta", {{"id", "r1"}, {"delta", mark + "weigh"}}),
         text(QStringLiteral("t1"), mark + "Two"), text(QStringLiteral("t1"), "\n" + mark + "eggs"),
         frame("tool-input-available", {{"toolCallId", "c1"},
                                        {"toolName", "searchFoods"},
                                        {"input", QJsonObject{{"query", mark + "yogurt"}}}}),
         frame("tool-output-available",
               {{"toolCallId", "c1"}, {"output", QJsonObject{{"name", mark + "Greek"}}}}),
         frame("finish")});
    // The frames carry the character itself, not its escape.
    ASSERT_TRUE(body.contains("\"" + mark.toUtf8() + "Two\""));
    QList<UIMessage> shown;
    {
        LocalCache local(storePath, &defaults, clock);
        LocalChatCache chatCache(&local);
        store = makeStore(&chatCache);
        store->setDeltaFlushScheduler([](std::function<void()>) {});
        answer(body);
        store->send(QStringLiteral("hi"), {});
        ASSERT_TRUE(turnEnded());
        shown = day(today);
        store.reset();
    }
    ASSERT_EQ(shown.size(), 2);
    // A reference into shown, which is declared outside the block and so stays valid after the
    // store and its cache are gone.
    const QList<UIMessage::Part>& parts = shown[1].parts;
    ASSERT_EQ(parts.size(), 3);
    // Checks the kinds before the pointers are used below: each accessor is tested as a pointer
    // here and dereferenced afterwards.
    ASSERT_TRUE(parts[0].asReasoning() && parts[1].asText() && parts[2].asTool());
    EXPECT_EQ(parts[0].asReasoning()->text, mark + "weigh");
    // The two deltas "<mark>Two" and "\n<mark>eggs" join into one text with both marks in place.
    EXPECT_EQ(parts[1].asText()->text, mark + "Two\n" + mark + "eggs");
    ASSERT_TRUE(parts[2].asTool()->input && parts[2].asTool()->output);
    EXPECT_EQ(parts[2].asTool()->input->toJson(), QJsonObject({{"query", mark + "yogurt"}}));
    EXPECT_EQ(parts[2].asTool()->output->toJson(), QJsonObject({{"name", mark + "Greek"}}));
    LocalCache reopened(storePath, &defaults, clock);
    EXPECT_EQ(reopened.messages(today), shown);
}

// Events go straight into applyStreamEvent() here, with no backend and no turn, so the test
// decides exactly when a flush happens. The fixture's scheduler collects the callbacks in flushes
// instead of running them after a delay.
TEST_F(ChatStreamingStoreTest, DeltasWaitForTheDelayedFlushOrTheNextOtherEvent) {
    UIStreamEvent started;
    started.kind = UIStreamEvent::Kind::assistantMessageStarted;
    started.messageId = QStringLiteral("A1");
    store->applyStreamEvent(started, today);
    // Three deltas for one part: the first one schedules a flush, and the other two join the text
    // that is already waiting for it.
    for (const char* piece : {"a", "b", "c"}) {
        UIStreamEvent delta;
        delta.kind = UIStreamEvent::Kind::textAppended;
        delta.messageId = QStringLiteral("A1");
        delta.partId = QStringLiteral("t1");
        delta.delta = QString::fromLatin1(piece);
        store->applyStreamEvent(delta, today);
    }
    // The message exists from the start event on, but it has no part until the buffered text is
    // flushed.
    EXPECT_TRUE(day(today).first().parts.isEmpty());
    // One callback for three deltas. A callback per delta would defeat the batching.
    ASSERT_EQ(flushes.size(), 1);
    // Running the callback by hand stands in for the delay passing; it must deliver all that was
    // buffered, "abc", in one go.
    flushes.first()();
    EXPECT_EQ(describe(day(today).first().parts), QStringList{"text:t1:abc"});
    EXPECT_FALSE(store->deltaFlushScheduled());
}

// Each case makes a turn fail at one point, either when the history is loaded or when the answer
// is streamed, and checks which error kind is kept for the day. It also checks that the sign-out
// handler runs just for a 401 on the history, and that the background grant is given back.
TEST_F(ChatStreamingStoreTest, TurnFailuresLeaveTheirError) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
        // The kind that must be stored for the day; an empty value would mean that no error may be
        // stored.
        std::optional<ChatStreamError::Case> error;
        int signOuts;
    };
    // The status decides the kind where there is one: 500 on the stream and 503 on the history
    // both become server. A 200 can still fail: a body that is not an event stream becomes
    // transport, and a history that is a JSON array where an object is expected becomes decoding.
    const QList<Case> cases{
        {"stream server error", [&] { answer("oops", 500); }, ChatStreamError::Case::server, 0},
        // Answers that end before their first complete line answered nothing.
        {"an empty answer", [&] { answer(""); }, ChatStreamError::Case::transport, 0},
        {"a few bytes", [&] { answer("da"); }, ChatStreamError::Case::transport, 0},
        {"a page instead of an answer",
         [&] { answer("<html><body>Gateway says hello</body></html>\n"); },
         ChatStreamError::Case::transport, 0},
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
        // Puts the history routes back to "no threads", since the last cases replace the threads
        // answer and the backend is shared by all cases.
        noThreads();
        signOuts = 0;
        store = makeStore();
        store->setSignOutHandler([this]() -> QCoro::Task<> {
            ++signOuts;
            co_return;
        });
        // Runs after noThreads(), so that a case's own answer for the threads path is the one in
        // force when send() asks for the history.
        c.arrange();
        store->send(QStringLiteral("hi"), {});
        ASSERT_TRUE(turnEnded());
        // Fails here, before the lookup below, because find() is dereferenced without a check of
        // its own.
        ASSERT_EQ(store->streamErrorByDate().contains(today), c.error.has_value());
        if (c.error) {
            EXPECT_EQ(store->streamErrorByDate().find(today)->kind(), *c.error);
        }
        EXPECT_EQ(signOuts, c.signOuts);
        EXPECT_EQ(store->streamBackgroundTaskID(), BackgroundTaskGrant::invalid);
    }
}

// Covers both ends of a broken transfer: first the history has nothing to offer and the transport
// error stays, then the history holds the finished answer and a retry clears the error without a
// second POST.
TEST_F(ChatStreamingStoreTest, TransportFailureRecoversFromHistoryOrStoresTheError) {
    // The declared length is 1 << 20, or 1048576 bytes, and far less is written. When the
    // connection drops, the client can tell that the body is incomplete.
    auto body = backend.onStream("POST", "/api/chat", 200, {}, kLongerThanSent);
    store->send(QStringLiteral("hi"), {});
    ASSERT_TRUE(waitUntil([&] { return chatPosts() == 1; }));
    // The body breaks off once the answer has begun.
    body.write(sse({start()}, false));
    // The turn id appears once the start frame has been handled. Aborting earlier could test an
    // answer that had not begun, which is a different case.
    ASSERT_TRUE(waitUntil([&] { return store->streamingTurnId().has_value(); }));
    body.abort();
    ASSERT_TRUE(turnEnded());
    // The error is stored once the history check behind it has answered.
    ASSERT_TRUE(waitUntil([&] { return store->streamErrorByDate().contains(today); }));
    EXPECT_EQ(store->streamErrorByDate().find(today)->kind(), ChatStreamError::Case::transport);

    // The backend finished the answer after all: the retry recovers it and
    // sends nothing again.
    const QString userId = day(today).first().id;
    // The history has to repeat the local id of the user message, put in for %1, because that is
    // how the reply behind it can be tied to this turn.
    thread(today, QStringLiteral(
                      R"({"messages":[)"
                      R"({"id":"%1","role":"user","parts":[{"type":"text","text":"hi"}]},)"
                      R"({"id":"A9","role":"assistant","parts":[{"type":"text","text":"yo"}]}]})")
                      .arg(userId)
                      .toUtf8());
    store->retryLastTurn();
    // The retry works asynchronously and returns before the history is in; the error going away is
    // the sign that recovery is complete.
    ASSERT_TRUE(waitUntil([&] { return !store->streamErrorByDate().contains(today); }));
    EXPECT_EQ(day(today).size(), 2);
    // Still the one POST from the first send: the answer was read from the history, not asked for
    // again.
    EXPECT_EQ(chatPosts(), 1u);
}

// Follows three messages through a stop: A is running, B and C wait in the queue. The stop must
// leave no error and must hold the queue until the user acts, after which a single row can be sent
// and the rest follows by itself.
TEST_F(ChatStreamingStoreTest, StopCancelsQuietlyAndPausesTheQueue) {
    // The stream is left unfinished, so the turn for A stays in flight until it is stopped.
    auto body = backend.onStream("POST", "/api/chat");
    store->send(QStringLiteral("A"), {});
    ASSERT_TRUE(waitUntil([&] { return chatPosts() == 1; }));
    store->send(QStringLiteral("B"), {});
    store->send(QStringLiteral("C"), {});
    EXPECT_EQ(store->pendingQueue().size(), 2);
    // Another retry while the turn runs changes nothing.
    store->retryLastTurn();
    // Ignored as well, since a turn is in flight: both rows are still queued afterwards.
    store->sendQueuedRow(0);
    EXPECT_EQ(store->pendingQueue().size(), 2);

    // The flags change inside the call itself, so they can be checked at once. The wait that
    // follows lets the cancelled turn unwind before a new one is started.
    store->stop();
    EXPECT_FALSE(store->inFlight());
    EXPECT_TRUE(store->queuePausedAfterStop());
    ASSERT_TRUE(turnEnded());
    EXPECT_FALSE(store->streamErrorByDate().contains(today));

    // Sending row 0 takes B only; C stays queued, and the finished reply then
    // drains it into the next batch.
    answer(sse({start(QStringLiteral("A2")), frame("finish")}));
    // Sending one row also lifts the pause. That is why C does not need a call of its own: once
    // the reply to B has finished, the queue drains.
    store->sendQueuedRow(0);
    EXPECT_FALSE(store->queuePausedAfterStop());
    ASSERT_EQ(store->pendingQueue().size(), 1);
    EXPECT_EQ(store->pendingQueue().first().text, QStringLiteral("C"));
    // Three posts are A, which was stopped, then B, then C. Waiting for the count first matters,
    // because there is a moment between the turns for B and C.
    ASSERT_TRUE(waitUntil([&] { return chatPosts() == 3; }));
    ASSERT_TRUE(turnEnded());
    EXPECT_TRUE(store->pendingQueue().isEmpty());
    QStringList users;
    for (const UIMessage& message : day(today)) {
        if (message.role == UIMessage::Role::user)
            users.append(describe(message.parts).join(QString()));
    }
    // A, B and C, each once: the stopped message stays in the day, and no queued one is lost or
    // doubled.
    EXPECT_EQ(users.size(), 3);
}

// A pause with nothing left to hold back would be a dead state, so removing the last queued row
// must clear it too, without any message being sent.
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

// Rows that went out together as a batch must come back together when the batch fails. They return
// in their old order, and their user messages leave both the day and the cache, so that a later
// send does not show them twice.
TEST_F(ChatStreamingStoreTest, FailedBatchReturnsItsRowsToTheFrontOfTheQueue) {
    auto body = backend.onStream("POST", "/api/chat");
    store->send(QStringLiteral("A"), {});
    ASSERT_TRUE(waitUntil([&] { return chatPosts() == 1; }));
    store->send(QStringLiteral("B"), {});
    store->send(QStringLiteral("C"), {});
    store->stop();
    ASSERT_TRUE(turnEnded());
    answer("down", 500);
    // D joins the paused rows B and C, and the three leave the queue as one batch. The stash holds
    // them from this call on, and it is what a failure restores the queue from.
    store->sendWithPausedQueue(QStringLiteral("D"), {});
    EXPECT_TRUE(store->inFlightBatchStash().has_value());
    ASSERT_TRUE(turnEnded());
    QStringList queued;
    for (const auto& row : store->pendingQueue())
        queued.append(row.text);
    // D was typed last and stays last; restoring the rows in another order would change what the
    // user wrote.
    EXPECT_EQ(queued, (QStringList{"B", "C", "D"}));
    EXPECT_EQ(day(today).size(), 1); // only A remains
    // The cache has to drop the batch's messages as well, or they would show up again after a
    // restart while also sitting in the queue.
    EXPECT_EQ(cache.messages(today).size(), 1);
}

// An answer made of start and finish alone has no parts, yet it counts as delivered. If the stash
// were kept because the reply looks empty, the next stop would put B and C back in the queue and
// they would be sent twice.
TEST_F(ChatStreamingStoreTest, ABatchWhoseAnswerIsEmptyIsNotQueuedAgainByALaterStop) {
    auto body = backend.onStream("POST", "/api/chat");
    store->send(QStringLiteral("A"), {});
    ASSERT_TRUE(waitUntil([&] { return chatPosts() == 1; }));
    store->send(QStringLiteral("B"), {});
    store->stop();
    ASSERT_TRUE(turnEnded());
    // An answer with no parts at all: delivered, and answered.
    answer(sse({start(), frame(QStringLiteral("finish"))}));
    store->sendWithPausedQueue(QStringLiteral("C"), {});
    ASSERT_TRUE(turnEnded());
    // The stash must be gone as soon as the batch has been answered, whatever the answer contains.
    EXPECT_FALSE(store->inFlightBatchStash().has_value());

    // This stream is left open so that D is still running when stop() is called.
    backend.onStream("POST", "/api/chat");
    store->send(QStringLiteral("D"), {});
    // The posts are A, the batch of B and C, and D.
    ASSERT_TRUE(waitUntil([&] { return chatPosts() == 3; }));
    store->stop();
    ASSERT_TRUE(turnEnded());
    // D was sent directly and not from the queue, so stopping it returns no row, and the rows of
    // the earlier batch stay delivered.
    EXPECT_TRUE(store->pendingQueue().isEmpty());
}

// A turn reports its end twice: once through the finish frame and once when the connection closes.
// The queue drains at the first, so the second arrives while the next batch is running and must
// not clear that batch's stash, streaming state or background grant.
TEST_F(ChatStreamingStoreTest, SecondFinishOfATurnLeavesTheNextBatchAlone) {
    auto body = backend.onStream("POST", "/api/chat");
    store->send(QStringLiteral("A"), {});
    ASSERT_TRUE(waitUntil([&] { return chatPosts() == 1; }));
    store->send(QStringLiteral("B"), {});
    // The next batch hangs on its own stream, so the old turn's end comes
    // while it runs.
    auto next = backend.onStream("POST", "/api/chat", 200, {}, kLongerThanSent);
    body.write(sse({start(), text("t1", "x"), frame("finish")}, false));
    // The stash shows that the finish frame alone has started the batch for B, while the
    // connection of the first turn is still open.
    ASSERT_TRUE(waitUntil([&] { return store->inFlightBatchStash().has_value(); }));
    // Now the first connection closes, which is the second end of the turn for A.
    body.finish();
    ASSERT_TRUE(waitUntil([&] { return chatPosts() == 2; }));
    // Nothing signals that a late event was ignored, so the test gives it 100 ms to do harm before
    // it looks at the state.
    QTest::qWait(100);
    EXPECT_TRUE(store->inFlight());
    EXPECT_TRUE(store->inFlightBatchStash().has_value());
    EXPECT_EQ(store->streamingDate(), today);
    EXPECT_NE(store->streamBackgroundTaskID(), BackgroundTaskGrant::invalid);

    // The batch then fails: its row is queued again.
    next.write("data: {\"type\":\"start\"}\n\n");
    // The batch is broken off after its start frame and short of its declared length, so it fails.
    // B can return to the queue only if the stash survived the late end of the first turn.
    next.abort();
    ASSERT_TRUE(turnEnded());
    ASSERT_EQ(store->pendingQueue().size(), 1);
    EXPECT_EQ(store->pendingQueue().first().text, QStringLiteral("B"));
}

// A turn belongs to the day it was sent on. The user moves to another day while the stream is
// open, and the reply must still land on the first day.
TEST_F(ChatStreamingStoreTest, EffectsOfATurnGoToItsOwnDay) {
    auto body = backend.onStream("POST", "/api/chat");
    store->send(QStringLiteral("hi"), {});
    ASSERT_TRUE(waitUntil([&] { return chatPosts() == 1; }));
    const QString other = QStringLiteral("2020-01-01");
    // Switching days does not cancel the turn: the frames written after this call are still
    // received and applied.
    store->selectDate(other);
    body.write(sse({start(), text("t1", "late"), frame("finish")}));
    body.finish();
    ASSERT_TRUE(turnEnded());
    ASSERT_EQ(day(today).size(), 2);
    EXPECT_EQ(describe(day(today)[1].parts), QStringList{"text:t1:late"});
    EXPECT_TRUE(day(other).isEmpty());
    // Since the day was not on screen when the reply finished, it is remembered as completed
    // elsewhere.
    EXPECT_EQ(store->pendingOffDayCompletion(), today);
}

// The queue shown is that of the selected day. B vanishes from view when the day changes and comes
// back with its own day, but paused, so that it is not sent without the user asking for it.
TEST_F(ChatStreamingStoreTest, SwitchingDaysKeepsQueuedMessagesWithTheirDay) {
    auto body = backend.onStream("POST", "/api/chat");
    store->send(QStringLiteral("A"), {});
    ASSERT_TRUE(waitUntil([&] { return chatPosts() == 1; }));
    store->send(QStringLiteral("B"), {});
    store->selectDate(QStringLiteral("2020-01-01"));
    EXPECT_TRUE(store->pendingQueue().isEmpty());
    store->selectDate(today);
    ASSERT_EQ(store->pendingQueue().size(), 1);
    // True here although stop() was not called: coming back to a day with queued rows sets the
    // same flag.
    EXPECT_TRUE(store->queuePausedAfterStop());
    body.finish();
}

// A card has one record per call id, and that record is the gate for each action on it. Pending
// and done turn further actions away, whatever their type, while failed lets a new attempt
// through.
TEST_F(ChatStreamingStoreTest, CardActionGateBlocksPendingAndDoneButRetriesFailed) {
    backend.on("POST", "/api/tools/confirm-memory", FakeBackend::Response::json(500, "no"));
    const ProposeMemoryOutput memory{"chip", "pref", "oats", "chat", std::nullopt};
    store->cards().keepMemory(QStringLiteral("c1"), memory);
    // The record turns pending inside the call, before the request is answered, which is what
    // closes the gate to a second tap.
    EXPECT_EQ(store->cards().records().value("c1").status, CardActionRecord::Status::pending);
    store->cards().confirmFoodAdd(QStringLiteral("c1"), {}, false); // blocked by the pending record
    ASSERT_TRUE(waitUntil([&] {
        return store->cards().records().value("c1").status == CardActionRecord::Status::failed;
    }));
    EXPECT_FALSE(store->cards().keptMemoryCallIds().contains("c1"));
    // One request in total: the blocked confirmFoodAdd() was turned away before it could reach the
    // backend.
    EXPECT_EQ(backend.requestCount(), 1u);

    backend.on("POST", "/api/tools/confirm-memory",
               FakeBackend::Response::json(200, R"({"memoryId":"m1"})"));
    // The same call as before, now with a backend that accepts it; it runs because the record
    // stands at failed.
    store->cards().keepMemory(QStringLiteral("c1"), memory);
    ASSERT_TRUE(waitUntil([&] {
        return store->cards().records().value("c1").status == CardActionRecord::Status::done;
    }));
    // The result id is the memoryId of the backend's answer.
    EXPECT_EQ(store->cards().records().value("c1").resultId, QStringLiteral("m1"));
    EXPECT_EQ(cache.loadCardActions().value("c1").status, CardActionRecord::Status::done);
    store->cards().discardPlan(QStringLiteral("c1")); // done blocks
    // The type would read otherwise if the blocked action had overwritten the finished record.
    EXPECT_EQ(store->cards().records().value("c1").type, QStringLiteral("keepMemory"));
    QStringList statuses;
    for (const auto& capture : analytics.captures)
        statuses.append(capture.properties.value("status").toString());
    // One event for each attempt that ran, with its outcome. The two blocked actions leave no
    // event.
    EXPECT_EQ(statuses, (QStringList{"failed", "done"}));
}

// After a restart no request stands behind a pending record, and pending blocks the card. Loading
// it as failed is what lets the user try again.
TEST_F(ChatStreamingStoreTest, PendingRecordLeftByACrashCountsAsFailed) {
    // Both records are put in the cache before the store is built, because the store reads them
    // when it is made.
    cache.setCardAction(CardActionRecord{"commitPlan", CardActionRecord::Status::pending,
                                         QDateTime::currentDateTimeUtc(), std::nullopt},
                        "c9");
    cache.setCardAction(CardActionRecord{"keepMemory", CardActionRecord::Status::done,
                                         QDateTime::currentDateTimeUtc(), "m1"},
                        "c1");
    const auto restored = makeStore();
    EXPECT_EQ(restored->cards().records().value("c9").status, CardActionRecord::Status::failed);
    // The set of kept memories is rebuilt from the finished keepMemory records, so c1 is in it and
    // c9, a commitPlan, is not.
    EXPECT_EQ(restored->cards().keptMemoryCallIds(), QSet<QString>{"c1"});
}

// Commit and eat takes two requests: the plan is committed first, then its entries are verified. A
// failure of the second makes the whole action fail, even though the plan already exists on the
// server.
TEST_F(ChatStreamingStoreTest, CommitAndEatFailsWhenVerifyFails) {
    backend.on("POST", "/api/tools/commit-meal-plan",
               FakeBackend::Response::json(200, R"({"planId":"p1","entryIds":["e1"]})"));
    backend.on("POST", "/api/tools/verify-meal-entries", FakeBackend::Response::json(500, "x"));
    ProposeMealPlanOutput plan;
    plan.meals = {plannedMeal(QStringLiteral("lunch"), QStringLiteral("f1"), 100)};
    store->cards().commitAndEat(QStringLiteral("c1"), plan);
    ASSERT_TRUE(waitUntil([&] {
        return store->cards().records().value("c1").status == CardActionRecord::Status::failed;
    }));
    // The plan id from the first request is kept in the failed record, so the plan that was
    // committed is not forgotten.
    EXPECT_EQ(store->cards().records().value("c1").resultId, QStringLiteral("p1"));
    // The cleanup of notifications belongs to success; a failed action must leave them as they
    // are.
    EXPECT_TRUE(notifications.removed.isEmpty());
}

namespace {

QJsonObject filePart(const QString& mediaType, const QString& url) {
    return {{"type", "file"}, {"mediaType", mediaType}, {"url", url}};
}

QByteArray messagesJson(const QJsonArray& messages) {
    return QJsonDocument(QJsonObject{{"messages", messages}}).toJson(QJsonDocument::Compact);
}

// Each message made here has the same createdAt, so the order of a history in these tests comes
// from the array and not from the times.
QJsonObject historyMessage(const QString& id, const QString& role, const QJsonArray& parts) {
    return {{"id", id}, {"role", role}, {"parts", parts}, {"createdAt", "2025-01-01T00:00:00Z"}};
}

QJsonObject textPart(const QString& text) {
    return {{"type", "text"}, {"text", text}};
}

// Creates the missing parent folders first, since QFile does not. An ASSERT inside a helper
// returns from the helper alone, and googletest allows it only in functions that return void.
void writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Collects the URLs in the order of the parts, so callers can compare both which files were sent
// and in what order.
QStringList fileUrls(const QJsonObject& message) {
    QStringList urls;
    for (const QJsonValue& part : message.value("parts").toArray()) {
        if (part.toObject().value("type") == "file")
            urls.append(part.toObject().value("url").toString());
    }
    return urls;
}

QStringList texts(const QJsonObject& message) {
    QStringList out;
    for (const QJsonValue& part : message.value("parts").toArray()) {
        if (part.toObject().value("type") == "text")
            out.append(part.toObject().value("text").toString());
    }
    return out;
}

} // namespace

// Checks which images a retry may read from disk when the message comes back from the server's
// history. A file URL must name a file directly in the image folder whose name is 64 lower-case
// hex digits and ".jpg"; other places are dropped from the message, and a data URL passes
// unchanged.
TEST_F(ChatStreamingStoreTest, BannerRetryRereadsOnlyTheAppsOwnImageFiles) {
    const QString folder = images.directory();
    // 64 times 'a' has the form of the app's own image names. The file outside the folder has the
    // same form with 'b', so that its place, not its name, is what rules it out.
    const QString ownName = QString(64, QLatin1Char('a')) + ".jpg";
    const QString otherName = QString(64, QLatin1Char('b')) + ".jpg";
    // Each file gets contents of its own, so the search through the requests below can tell
    // exactly which one was read.
    const QByteArray own = "OWN-IMAGE-BYTES";
    const QByteArray secrets = "SECRET-OUTSIDE-BYTES";
    const QByteArray misnamed = "MISNAMED-INSIDE-BYTES";
    const QByteArray upper = "UPPER-HEX-INSIDE-BYTES";
    const QByteArray remote = "REMOTE-BYTES";
    writeFile(folder + "/" + ownName, own);
    const QString elsewhere = sandbox.path(QStringLiteral("elsewhere"));
    writeFile(elsewhere + "/" + otherName, secrets);
    writeFile(folder + "/photo.jpg", misnamed);
    // The right length in the right folder, but in upper-case digits: the name check is
    // case-sensitive.
    writeFile(folder + "/" + QString(64, QLatin1Char('A')) + ".jpg", upper);
    // The remote image is really served, so an attempt to fetch it would succeed and show up in
    // the recorded requests.
    backend.on("GET", "/evil.jpg", FakeBackend::Response{200, {}, remote.toStdString()});

    // A turn fails, then the day's history brings that user message back with
    // images that point at all kinds of places.
    answer("down", 500);
    store->send(QStringLiteral("first"), {});
    ASSERT_TRUE(turnEnded());
    // The failed message stays in the day. Its id is reused in the history below so that the
    // server's copy takes the place of the local one.
    const QString failedId = day(today).last().id;
    const QString pngData = QStringLiteral("data:image/png;base64,QUJD");
    // Of eight files, two may go out: the first, which is the app's own, and the PNG data URL.
    // Between them are a file elsewhere, two wrong names in the right folder, two paths that leave
    // the folder through "..", one as a URL and one as a bare path, and an http address.
    const QJsonArray parts{
        filePart("image/jpeg", QUrl::fromLocalFile(folder + "/" + ownName).toString()),
        filePart("image/jpeg", QUrl::fromLocalFile(elsewhere + "/" + otherName).toString()),
        filePart("image/jpeg", QUrl::fromLocalFile(folder + "/photo.jpg").toString()),
        filePart(
            "image/jpeg",
            QUrl::fromLocalFile(folder + "/" + QString(64, QLatin1Char('A')) + ".jpg").toString()),
        filePart("image/jpeg", "file://" + folder + "/../elsewhere/" + otherName),
        filePart("image/jpeg", folder + "/../elsewhere/" + otherName),
        filePart("image/jpeg", backend.baseUrl().toString() + "/evil.jpg"),
        filePart("image/png", pngData),
        textPart("look"),
    };
    hydrateToday(messagesJson({historyMessage(failedId, "user", parts)}));
    ASSERT_EQ(day(today).size(), 1);

    // The history is emptied again, so what the retry sends comes from the day as it was just
    // hydrated.
    noThreads();
    answer(sse({start(QStringLiteral("A2")), frame("finish")}));
    store->resumeAfterError();
    // The first POST was the one that failed; the second is the retry.
    ASSERT_TRUE(waitUntil([&] { return chatPosts() == 2; }));
    ASSERT_TRUE(turnEnded());

    const QJsonArray sent = sentMessages();
    ASSERT_EQ(sent.size(), 1);
    const QJsonObject message = sent.first().toObject();
    EXPECT_EQ(message.value("id").toString(), failedId);
    // The app's own file is read again and sent inline as base64, while the data URL is passed on
    // as it stands. The order of the parts is kept.
    EXPECT_EQ(
        fileUrls(message),
        (QStringList{"data:image/jpeg;base64," + QString::fromLatin1(own.toBase64()), pngData}));
    EXPECT_EQ(texts(message), QStringList{"look"});
    EXPECT_TRUE(requestsTo("GET", "/evil.jpg").empty());
    // Looks through each recorded request, not just the chat one, in its body and its multipart
    // parts. Both the raw bytes and their base64 form are searched for, because an image could
    // leave in either form.
    for (const auto& request : backend.requests()) {
        std::string sentBytes = request.body;
        for (const auto& part : request.parts)
            sentBytes += part.content;
        for (const QByteArray& foreign : {secrets, misnamed, upper, remote}) {
            EXPECT_EQ(sentBytes.find(foreign.toStdString()), std::string::npos) << request.path;
            EXPECT_EQ(sentBytes.find(foreign.toBase64().toStdString()), std::string::npos)
                << request.path;
        }
    }
}

// Opening a day shows the cached messages at once and then replaces them with the server's. The
// rest of the state that comes with a history is checked too: the thread id, the card records and
// the unseen marker.
TEST_F(ChatStreamingStoreTest, SelectingADayShowsTheCacheThenTheServersHistory) {
    const QString other = QStringLiteral("2024-03-05");
    const QList<UIMessage> cached{
        UIMessage{"C1", UIMessage::Role::user, {UIMessage::Part::text("p", "cached")}}};
    cache.replaceMessages(cached, other);
    // The tool part carries its finished action with it. Hydration has to turn that into a card
    // record for c1, so that a card confirmed elsewhere does not offer its action again.
    QJsonObject tool{
        {"type", "tool-proposeMemory"},
        {"toolCallId", "c1"},
        {"state", "output-available"},
        {"output", QJsonObject{{"kind", "pref"}}},
        {"actions",
         QJsonArray{QJsonObject{{"type", "keepMemory"}, {"status", "done"}, {"resultId", "m9"}}}}};
    thread(other, messagesJson({historyMessage("U1", "user", {textPart("hi")}),
                                historyMessage("A1", "assistant", {textPart("yo"), tool})}));

    store->selectDate(other);
    // Checked before any waiting, so the cached message must be there as soon as selectDate()
    // returns.
    EXPECT_EQ(day(other), cached);
    EXPECT_TRUE(store->isHydrating());
    // A message written while the history loads waits in the queue.
    store->send(QStringLiteral("later"), {});
    EXPECT_EQ(store->pendingQueue().size(), 1);
    EXPECT_EQ(day(other), cached);

    ASSERT_TRUE(waitUntil([&] { return !store->isHydrating(); }));
    QStringList ids;
    for (const UIMessage& message : day(other))
        ids.append(message.id);
    // C1 is gone: the server's list replaces the cached one and is not merged with it.
    EXPECT_EQ(ids, (QStringList{"U1", "A1"}));
    EXPECT_EQ(cache.messages(other), day(other));
    EXPECT_TRUE(store->hydratedDates().contains(other));
    EXPECT_EQ(store->threadIdByDate().value(other), QStringLiteral("T1"));
    // The messages are new to this device, but the day is the selected one, so they do not count
    // as unseen.
    EXPECT_FALSE(store->hasUnseenMessages(other));
    EXPECT_EQ(store->cards().records().value("c1").status, CardActionRecord::Status::done);
    EXPECT_EQ(store->cards().records().value("c1").resultId, QStringLiteral("m9"));
    EXPECT_TRUE(store->cards().keptMemoryCallIds().contains("c1"));
    EXPECT_TRUE(log.texts("com.kolvane.app.ChatHistory")
                    .contains(QStringLiteral("hydrated 2 messages for 2024-03-05")));
    // The queued message has not been posted by the time the hydration ends.
    EXPECT_EQ(chatPosts(), 0u);
}

// The list of threads comes in pages. The first page has just another day's thread and a cursor,
// so the search must go on to the next page before it can conclude anything about the day.
TEST_F(ChatStreamingStoreTest, HydrationFindsTheDaysThreadOnALaterPage) {
    const QString other = QStringLiteral("2024-03-05");
    // Without a cursor the answer is T0, for 2025-02-01, with the next cursor "p2". With that
    // cursor it is T2, for the day wanted, and no further cursor, which ends the list.
    backend.on("GET", "/api/chat/threads", [&](const FakeBackend::Request& request) {
        if (request.query.count("cursor") && request.query.find("cursor")->second == "p2")
            return FakeBackend::Response::json(
                200, R"({"threads":[{"id":"T2","threadLocalDate":"2024-03-05",)"
                     R"("createdAt":"2024-03-05T08:00:00Z"}]})");
        return FakeBackend::Response::json(
            200, R"({"threads":[{"id":"T0","threadLocalDate":"2025-02-01",)"
                 R"("createdAt":"2025-02-01T08:00:00Z"}],"nextCursor":"p2"})");
    });
    backend.on(
        "GET", "/api/chat/threads/T2/messages",
        FakeBackend::Response::json(
            200, messagesJson({historyMessage("U7", "user", {textPart("old")})}).toStdString()));
    store->selectDate(other);
    ASSERT_TRUE(waitUntil([&] { return store->hydratedDates().contains(other); }));
    ASSERT_EQ(day(other).size(), 1);
    EXPECT_EQ(day(other).first().id, QStringLiteral("U7"));
    EXPECT_EQ(store->threadIdByDate().value(other), QStringLiteral("T2"));
    const auto pages = requestsTo("GET", "/api/chat/threads");
    // Exactly two requests: the first page is not read twice, and nothing is asked for after the
    // match.
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[1].target, "/api/chat/threads?cursor=p2");
}

// Retrying a broken turn asks the history what became of it. The test does this twice, once before
// the server has an answer and once after, and counts the posts to show that the message is not
// sent again, which could run its tools a second time.
TEST_F(ChatStreamingStoreTest, RetryLastTurnReconcilesFromHistoryAndSendsNothing) {
    QSet<QString> reconciled;
    int reconciledCalls = 0;
    // Connected before the turn starts, so that the signal cannot be missed; the counter also
    // catches a signal that is sent twice.
    QObject::connect(store.get(), &ChatStreamingStore::onAssistantToolsReconciled,
                     [&](const QSet<QString>& names, const QString& key) {
                         reconciled = names;
                         ++reconciledCalls;
                         EXPECT_EQ(key, today);
                     });
    // The stream breaks after one tool completed and another started.
    auto body = backend.onStream("POST", "/api/chat");
    store->send(QStringLiteral("log it"), {});
    ASSERT_TRUE(waitUntil([&] { return chatPosts() == 1; }));
    body.write(sse({start(), toolStart("c1", "logWeight"), toolOutput("c1"),
                    toolStart("c2", "addMealEntries")},
                   false));
    // The second message is the assistant's, so the answer has begun before the stream is broken.
    ASSERT_TRUE(waitUntil([&] { return day(today).size() == 2; }));
    body.abort();
    ASSERT_TRUE(turnEnded());
    ASSERT_TRUE(store->streamErrorByDate().contains(today));
    const QString userId = day(today).first().id;
    // A snapshot to compare with, as the first retry must leave the day exactly as it is,
    // unfinished tool included.
    const QList<UIMessage> local = day(today);

    // The backend has not answered yet: nothing changes.
    thread(today, messagesJson({historyMessage(userId, "user", {textPart("log it")})}));
    store->retryLastTurn();
    // Waits until the retry has asked for the thread's messages. The fixed pause below then gives
    // the answer time to be handled, as a retry that changes nothing gives no sign of its end.
    ASSERT_TRUE(
        waitUntil([&] { return requestsTo("GET", "/api/chat/threads/T1/messages").size() == 1; }));
    QTest::qWait(100);
    EXPECT_TRUE(store->streamErrorByDate().contains(today));
    EXPECT_EQ(day(today), local);
    EXPECT_EQ(reconciledCalls, 0);

    // The backend finished the turn: the day becomes the server's, and only
    // the tool that completed meanwhile is reported.
    const QJsonObject weight{{"type", "tool-logWeight"},
                             {"toolCallId", "c1"},
                             {"state", "output-available"},
                             {"output", QJsonObject{{"ok", true}}}};
    const QJsonObject meal{{"type", "tool-addMealEntries"},
                           {"toolCallId", "c2"},
                           {"state", "output-available"},
                           {"output", QJsonObject{{"ok", true}}}};
    thread(today,
           messagesJson({historyMessage(userId, "user", {textPart("log it")}),
                         historyMessage("A1", "assistant", {weight, meal, textPart("done")})}));
    store->retryLastTurn();
    ASSERT_TRUE(waitUntil([&] { return !store->streamErrorByDate().contains(today); }));
    ASSERT_EQ(day(today).size(), 2);
    const QStringList parts = describe(day(today)[1].parts);
    // The third part is the text. It is checked by count alone, and the comparison below covers
    // the two tools.
    ASSERT_EQ(parts.size(), 3);
    EXPECT_EQ(parts.mid(0, 2),
              (QStringList{"tool:c1:logWeight:complete", "tool:c2:addMealEntries:complete"}));
    EXPECT_EQ(cache.messages(today), day(today));
    // c1 had already completed on this device before the stream broke, so it is not reported
    // again; c2 was merely started here and completed on the server.
    EXPECT_EQ(reconciled, QSet<QString>{"addMealEntries"});
    EXPECT_EQ(reconciledCalls, 1);
    EXPECT_FALSE(store->inFlight());
    EXPECT_TRUE(store->hydratedDates().contains(today));
    EXPECT_EQ(chatPosts(), 1u);
}

// The presence of an error is not enough for a retry: an error frame can store one while its turn
// is still in flight.
TEST_F(ChatStreamingStoreTest, RetryLastTurnDoesNothingWhileATurnRuns) {
    auto body = backend.onStream("POST", "/api/chat");
    store->send(QStringLiteral("hi"), {});
    ASSERT_TRUE(waitUntil([&] { return chatPosts() == 1; }));
    // An error frame records the day's error while the turn still runs.
    body.write(sse({start(), frame("error", {{"errorText", "boom"}})}, false));
    ASSERT_TRUE(waitUntil([&] { return store->streamErrorByDate().contains(today); }));
    ASSERT_TRUE(store->inFlight());
    // Counts all requests and not just the chat posts, because a retry begins by reading the
    // history.
    const std::size_t before = backend.requestCount();
    store->retryLastTurn();
    QTest::qWait(150);
    EXPECT_EQ(backend.requestCount(), before);
    EXPECT_TRUE(store->inFlight());
    body.finish();
    ASSERT_TRUE(turnEnded());
}

// A batch turn of B and C, after A was stopped with B queued, ends in each
// way a turn can fail; each leaves its error, queue and day behind, and every
// exit gives the background grant back.
TEST_F(ChatStreamingStoreTest, BatchTurnFailuresLeaveTheirStateBehind) {
    struct Case {
        const char* name;
        std::function<void()> arrange; // before the batch starts
        std::function<void()> during;  // once the batch runs
        std::optional<ChatStreamError::Case> error;
        // The texts that must be back in the queue once the turn is over, in order.
        QStringList queue;
        bool paused;
        int userMessagesLeft; // of the day's user messages
    };
    // Keeps the handles of a case's streams: the one for A, which is stopped, and the one a case
    // opens for its batch. It is declared before the cases because their lambdas use it by
    // reference.
    std::vector<FakeBackend::Stream> streams;
    // The backend counts posts over all cases, so each wait compares with the count noted just
    // before the turn began.
    std::size_t posts = 0;
    const auto waitForPost = [&] { ASSERT_TRUE(waitUntil([&] { return chatPosts() > posts; })); };
    // Drops the batch's stream once its answer has begun, so that the client
    // sees a broken body rather than an empty one.
    const auto breakStream = [&] {
        // The last handle is the batch's, since arrange() adds it after the stream for A. Waiting
        // for the id A5 makes sure that this answer has begun, and not an earlier one.
        streams.back().write(sse({start(QStringLiteral("A5"))}, false));
        ASSERT_TRUE(waitUntil([&] { return store->streamingTurnId() == QStringLiteral("A5"); }));
        streams.back().abort();
    };
    // The batch comes back to the queue unless the server has answered it, and just the stop
    // leaves the queue paused. One user message left is A; two are B and C, in the case where the
    // day becomes the server's history, which has no A. The 429 comes while the history is loaded,
    // so that case has no stream and no post.
    const QList<Case> cases{
        {"stream transport, nothing on the server",
         [&] { streams.push_back(backend.onStream("POST", "/api/chat")); },
         [&] {
             waitForPost();
             breakStream();
         },
         ChatStreamError::Case::transport,
         {"B", "C"},
         false,
         1},
        {"stream transport, the server finished the turn",
         [&] { streams.push_back(backend.onStream("POST", "/api/chat")); },
         [&] {
             waitForPost();
             const QList<PendingMessage> rows = store->inFlightBatchStash()->rows;
             thread(today,
                    messagesJson({historyMessage(rows[0].userMessage.id, "user", {textPart("B")}),
                                  historyMessage(rows[1].userMessage.id, "user", {textPart("C")}),
                                  historyMessage("A9", "assistant", {textPart("ok")})}));
             breakStream();
         },
         std::nullopt,
         {},
         false,
         2},
        {"history answer of another failure kind",
         [&] {
             backend.on("GET", "/api/chat/threads",
                        FakeBackend::Response::json(429, R"({"error":"rate_limited"})"));
         },
         [] {},
         ChatStreamError::Case::transport,
         {"B", "C"},
         false,
         1},
        {"cancelled by stop",
         [&] { streams.push_back(backend.onStream("POST", "/api/chat")); },
         [&] {
             waitForPost();
             store->stop();
         },
         std::nullopt,
         {"B", "C"},
         true,
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        noThreads();
        grant.begun = 0;
        grant.ended.clear();
        store = makeStore();
        store->setDeltaFlushScheduler([](std::function<void()>) {});
        // Empties the day in the cache, so that the user messages counted at the end belong to
        // this case.
        cache.replaceMessages({}, today);
        streams.push_back(backend.onStream("POST", "/api/chat"));
        posts = chatPosts();
        store->send(QStringLiteral("A"), {});
        waitForPost();
        store->send(QStringLiteral("B"), {});
        // Leaves B queued and the queue paused, which is the state that sendWithPausedQueue()
        // starts from.
        store->stop();
        ASSERT_TRUE(turnEnded());

        c.arrange();
        // Noted again for the batch, as the post for A has been counted by now.
        posts = chatPosts();
        store->sendWithPausedQueue(QStringLiteral("C"), {});
        // The stash must be filled when the call returns, because the second case reads the ids of
        // the batch's messages from it.
        ASSERT_TRUE(store->inFlightBatchStash().has_value());
        c.during();
        ASSERT_TRUE(turnEnded());

        ASSERT_EQ(store->streamErrorByDate().contains(today), c.error.has_value());
        if (c.error) {
            EXPECT_EQ(store->streamErrorByDate().find(today)->kind(), *c.error);
        }
        QStringList queued;
        for (const auto& row : store->pendingQueue())
            queued.append(row.text);
        EXPECT_EQ(queued, c.queue);
        EXPECT_EQ(store->queuePausedAfterStop(), c.paused);
        EXPECT_FALSE(store->inFlightBatchStash().has_value());
        EXPECT_FALSE(store->inFlight());
        int users = 0;
        for (const UIMessage& message : day(today))
            users += message.role == UIMessage::Role::user;
        EXPECT_EQ(users, c.userMessagesLeft);
        EXPECT_EQ(cache.messages(today), day(today));
        // Two turns per case, A and the batch, so two grants, and both must have been given back
        // however the batch ended.
        EXPECT_EQ(grant.begun, 2);
        EXPECT_EQ(grant.ended.size(), 2);
        EXPECT_EQ(store->streamBackgroundTaskID(), BackgroundTaskGrant::invalid);
        // Closes what the case left open on the backend before the next case registers its own
        // streams.
        for (auto& stream : streams)
            stream.finish();
        streams.clear();
    }
}

// Runs one turn per case and ends it in a different way each time. The grant taken at the start
// must be ended exactly once, under the same identifier, since one that is kept would go on
// holding the app awake.
TEST_F(ChatStreamingStoreTest, TheGrantEndsOnEveryExitOfATurn) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::function<void(FakeBackend::Stream&)> during;
        // False where the turn ends before it posts, so that the loop does not wait for a request
        // that will not come.
        bool opensStream = true;
    };
    // An expired grant does not end the turn: the store gives the grant back at once and goes on
    // reading the answer. When that turn finishes later, the grant must not be ended a second
    // time.
    const QList<Case> cases{
        {"finished answer", [&] {},
         [](FakeBackend::Stream& s) {
             s.write(sse({start(), frame("finish")}));
             s.finish();
         }},
        {"stream transport", [&] {},
         [](FakeBackend::Stream& s) {
             s.write(sse({start()}, false));
             QTest::qWait(50);
             s.abort();
         }},
        {"history 401 signs out",
         [&] { backend.on("GET", "/api/chat/threads", FakeBackend::Response::json(401, "{}")); },
         [](FakeBackend::Stream&) {}, false},
        {"stopped", [&] {}, [&](FakeBackend::Stream&) { store->stop(); }},
        {"grant expired first", [&] {},
         [&](FakeBackend::Stream& s) {
             grant.expire();
             ASSERT_TRUE(waitUntil(
                 [&] { return store->streamBackgroundTaskID() == BackgroundTaskGrant::invalid; }));
             EXPECT_TRUE(store->inFlight()); // the turn goes on
             s.write(sse({start(), frame("finish")}));
             s.finish();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        noThreads();
        grant.begun = 0;
        grant.ended.clear();
        store = makeStore();
        store->setDeltaFlushScheduler([](std::function<void()>) {});
        auto stream = backend.onStream("POST", "/api/chat");
        c.arrange();
        const std::size_t posts = chatPosts();
        store->send(QStringLiteral("hi"), {});
        ASSERT_TRUE(waitUntil([&] { return grant.begun == 1; }));
        // Read after the grant has begun, so it is the identifier of this turn and not that of the
        // case before.
        const auto id = grant.last;
        EXPECT_EQ(store->streamBackgroundTaskID(), id);
        if (c.opensStream) {
            ASSERT_TRUE(waitUntil([&] { return chatPosts() > posts; }));
        }
        c.during(stream);
        ASSERT_TRUE(turnEnded());
        // Compared with a list of one, which fails both when the grant is kept and when it is
        // ended twice.
        EXPECT_EQ(grant.ended, QList<BackgroundTaskGrant::Identifier>{id});
        EXPECT_EQ(store->streamBackgroundTaskID(), BackgroundTaskGrant::invalid);
        stream.finish();
    }
}

// A notice about a finished reply is posted if the app is in the background and notifications are
// authorized; provisional permission is not enough. Each skip leaves a log line with its reason.
TEST_F(ChatStreamingStoreTest, TurnFinishedNoticeOnlyInTheBackgroundWithPermission) {
    struct Case {
        const char* name;
        ApplicationState state;
        NotificationAuthorizationStatus status;
        const char* skip; // the log line of a skip, or none when posted
    };
    const QList<Case> cases{
        {"active", ApplicationState::active, NotificationAuthorizationStatus::authorized,
         "[notif] skip — app not in background"},
        {"inactive", ApplicationState::inactive, NotificationAuthorizationStatus::authorized,
         "[notif] skip — app not in background"},
        {"background, provisional", ApplicationState::background,
         NotificationAuthorizationStatus::provisional,
         "[notif] skip — notification permission not authorized"},
        {"background, denied", ApplicationState::background,
         NotificationAuthorizationStatus::denied,
         "[notif] skip — notification permission not authorized"},
        {"background, authorized", ApplicationState::background,
         NotificationAuthorizationStatus::authorized, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The state and the permission are set before the store is built, and the recorded
        // notifications and log lines are cleared so that each case sees its own.
        appState.value = c.state;
        notifications.status = c.status;
        notifications.added.clear();
        log.clear();
        store = makeStore();
        store->setDeltaFlushScheduler([](std::function<void()>) {});
        // Three tools complete, in an order that is not alphabetical. The log line lists them
        // sorted, and searchFoods is missing from the meaningful ones because it only looks things
        // up.
        answer(sse({start(QStringLiteral("M7")), toolStart("c1", "logWeight"), toolOutput("c1"),
                    toolStart("c2", "searchFoods"), toolOutput("c2"),
                    toolStart("c3", "addMealEntries"), toolOutput("c3"), frame("finish")}));
        store->send(QStringLiteral("hi"), {});
        ASSERT_TRUE(turnEnded());
        const QStringList lines = log.texts("com.kolvane.app.ChatHistory");
        // Written in each case, also when the notice is skipped. The two enum values appear as
        // plain numbers.
        EXPECT_TRUE(
            lines.contains(QStringLiteral("[notif] messageFinished id=M7 appState=%1 authStatus=%2 "
                                          "completedTools=addMealEntries,logWeight,searchFoods "
                                          "meaningful=addMealEntries,logWeight")
                               .arg(static_cast<int>(c.state))
                               .arg(static_cast<int>(c.status))))
            << lines.join('\n').toStdString();
        if (c.skip) {
            EXPECT_TRUE(lines.contains(QString::fromUtf8(c.skip)));
            EXPECT_TRUE(notifications.added.isEmpty());
        } else {
            ASSERT_FALSE(notifications.added.isEmpty());
            // The identifier is built from the message id, so the notice belongs to this one
            // reply. The text is the one for meals, because addMealEntries comes before logWeight
            // in the choice of text.
            for (const UserNotificationRequest& request : notifications.added) {
                EXPECT_EQ(request, (UserNotificationRequest{"chat.turnFinished.M7", "Kolvane",
                                                            "Your meal is logged."}));
            }
        }
    }
}

// The tools come as a set, which has no order, so the priority lies in turnFinishedText() itself.
// The pairs show it: updateMealEntries wins over logWeight, commitMealPlan over commitRecipe,
// commitRecipe over logTraining, and logWeight over logTraining. Anything else, and an empty set,
// gives the general text.
TEST_F(ChatStreamingStoreTest, TurnFinishedTextFollowsTheFirstMatchingTool) {
    const QList<std::pair<QSet<QString>, QString>> cases{
        {{"logWeight", "updateMealEntries"}, "Your meal is logged."},
        {{"commitMealPlan", "commitRecipe"}, "Your meal plan is ready."},
        {{"commitRecipe", "logTraining"}, "Your recipe is saved."},
        {{"logTraining", "logWeight"}, "Your weight is logged."},
        {{"logTraining"}, "Your training is logged."},
        {{"searchFoods"}, "Your reply is ready."},
        {{}, "Your reply is ready."},
    };
    for (const auto& [tools, body] : cases)
        EXPECT_EQ(ChatStreamingStore::turnFinishedText(tools), body) << body.toStdString();
}

// Images are uploaded before the chat request and replaced in it by the keys they receive. An
// upload that fails does not stop the turn: that image goes inline as a data URL instead, and no
// error is stored for the day.
TEST_F(ChatStreamingStoreTest, InlineImagesAreUploadedOneByOneBeforeTheTurn) {
    // Two plain colours, so that the encoded bytes differ and a swapped order would be noticed.
    QImage red(8, 8, QImage::Format_RGB32);
    red.fill(Qt::red);
    QImage blue(8, 8, QImage::Format_RGB32);
    blue.fill(Qt::blue);
    // Encoded with the function that prepares uploads, so the expected bytes can be compared
    // exactly with what arrives at the backend.
    const QByteArray redJpeg = *uploadJPEGData(red);
    const QByteArray blueJpeg = *uploadJPEGData(blue);
    const QString redData = "data:image/jpeg;base64," + QString::fromLatin1(redJpeg.toBase64());
    const QString blueData = "data:image/jpeg;base64," + QString::fromLatin1(blueJpeg.toBase64());
    struct Case {
        const char* name;
        QList<int> statuses; // of the two uploads, in order
        QStringList urls;
    };
    // The fallback is decided for each image by itself: with 500 then 200, the first goes inline
    // and the second by its key. Even a 401 here just leads to the inline form.
    const QList<Case> cases{
        {"both uploaded", {200, 200}, {"key-1", "key-2"}},
        {"the first upload fails", {500, 200}, {redData, "key-2"}},
        {"both fail", {413, 401}, {redData, blueData}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Atomic so that the count stays right even if the backend runs the handler on a thread of
        // its own.
        std::atomic<int> calls = 0;
        backend.on("POST", "/api/uploads/image", [&](const FakeBackend::Request&) {
            const int n = calls++;
            // The number in the key follows the order of the requests, so "key-2" can only be the
            // second upload, even when the first one failed. A call beyond the two planned would
            // get a 500.
            return FakeBackend::Response::json(
                c.statuses.value(n, 500),
                QStringLiteral(R"({"key":"key-%1"})").arg(n + 1).toStdString());
        });
        // Recorded requests add up over the cases, so this case's uploads start at this index.
        const std::size_t uploadsBefore = requestsTo("POST", "/api/uploads/image").size();
        store = makeStore();
        answer(sse({start(), frame("finish")}));
        store->send(QStringLiteral("two pictures"), {red, blue});
        ASSERT_TRUE(turnEnded());
        EXPECT_FALSE(store->streamErrorByDate().contains(today));

        const auto uploads = requestsTo("POST", "/api/uploads/image");
        ASSERT_EQ(uploads.size() - uploadsBefore, 2u);
        const QList<QByteArray> expected{redJpeg, blueJpeg};
        for (int i = 0; i < 2; ++i) {
            const auto& upload = uploads[uploadsBefore + i];
            ASSERT_EQ(upload.parts.size(), 1u);
            EXPECT_EQ(upload.parts[0].filename, "photo.jpg");
            EXPECT_EQ(QByteArray::fromStdString(upload.parts[0].content), expected[i]);
        }
        const QJsonArray sent = sentMessages();
        ASSERT_EQ(sent.size(), 1);
        // Keys and inline images stand in the order in which the images were attached.
        EXPECT_EQ(fileUrls(sent.first().toObject()), c.urls);
        EXPECT_EQ(texts(sent.first().toObject()), QStringList{"two pictures"});
        for (const QJsonValue& part : sent.first().toObject().value("parts").toArray()) {
            if (part.toObject().value("type") == "file") {
                EXPECT_EQ(part.toObject().value("mediaType"), "image/jpeg");
            }
        }
        // The message shown and kept keeps its local images.
        const QList<UIMessage> shown = day(today);
        ASSERT_FALSE(shown.isEmpty());
        // The replacement applies to the request alone. What is shown and stored still points to
        // local files, so the pictures can be displayed without the server.
        for (const UIMessage::Part& part : shown.first().parts) {
            if (const auto* file = part.asFile()) {
                EXPECT_TRUE(file->url.startsWith("file:")) << file->url.toStdString();
            }
        }
    }
}

// The server's history is sent along with a new message, but first it is cleaned: each key named
// exactly "providerMetadata" is removed at any depth shown here, and messages without parts are
// left out.
TEST_F(ChatStreamingStoreTest, HistorySentWithATurnLosesProviderMetadata) {
    // The second key differs by its capital letter and must stay, which shows that the name is
    // compared exactly.
    const QJsonObject text{
        {"type", "text"},
        {"text", "earlier"},
        {"providerMetadata", QJsonObject{{"assistant", QJsonObject{{"id", "x"}}}}},
        {"ProviderMetadata", "kept"}};
    // The key occurs on the part itself and inside an array within the output, so cleaning the top
    // level alone would not be enough.
    const QJsonObject tool{
        {"type", "tool-searchFoods"},
        {"toolCallId", "c1"},
        {"state", "output-available"},
        {"output", QJsonObject{{"results", QJsonArray{QJsonObject{{"name", "oats"},
                                                                  {"providerMetadata", 1}}}}}},
        {"providerMetadata", QJsonObject{}}};
    thread(today, messagesJson({historyMessage("U0", "user", {text}),
                                historyMessage("E0", "assistant", {}),
                                historyMessage("A0", "assistant", {tool})}));
    answer(sse({start(), frame("finish")}));
    store->send(QStringLiteral("now"), {});
    ASSERT_TRUE(turnEnded());
    const QJsonArray sent = sentMessages();
    // U0, A0 and the new message: E0 has an empty list of parts and is not sent.
    ASSERT_EQ(sent.size(), 3);
    EXPECT_EQ(sent[0].toObject().value("id"), "U0");
    // Compared as a whole, so the test also fails if the cleaning removes or changes anything else
    // in the part.
    EXPECT_EQ(sent[0].toObject().value("parts").toArray(),
              (QJsonArray{QJsonObject{
                  {"type", "text"}, {"text", "earlier"}, {"ProviderMetadata", "kept"}}}));
    EXPECT_EQ(sent[1].toObject().value("id"), "A0");
    EXPECT_EQ(
        sent[1].toObject().value("parts").toArray(),
        (QJsonArray{QJsonObject{
            {"type", "tool-searchFoods"},
            {"toolCallId", "c1"},
            {"state", "output-available"},
            {"output", QJsonObject{{"results", QJsonArray{QJsonObject{{"name", "oats"}}}}}}}}));
    // The new message goes last in the request but is the first one in the local day: the history
    // fetched for the turn is sent with it and is not added to what the day shows.
    EXPECT_EQ(sent[2].toObject().value("id"), day(today).first().id);
    EXPECT_EQ(texts(sent[2].toObject()), QStringList{"now"});
}
