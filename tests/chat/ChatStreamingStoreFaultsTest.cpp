// Faults of the chat store found by running it as a user would: each is
// driven over the fake backend and pinned here.

#include "chat/ChatStreamingStoreFixture.h"
#include "support/Gate.h"

#include <QImage>

namespace {

// Goes to onStream for the bodies these tests end with abort(). At 1 << 20 = 1048576 it is far
// above the few frames written, so such a body is still short of it when the connection goes.
constexpr std::size_t kLongerThanSent = 1 << 20;

// Each message gets exactly one text part and the same createdAt, so time does not tell two of
// them apart; the tests that expect U0 before A0 list them in that order.
QJsonObject historyMessage(const QString& id, const QString& role, const QString& text) {
    return {{"id", id},
            {"role", role},
            {"parts", QJsonArray{QJsonObject{{"type", "text"}, {"text", text}}}},
            {"createdAt", "2025-01-01T00:00:00Z"}};
}

// An empty array gives {"messages":[]}, a valid history with nothing in it, which the tests use
// for a day the server knows nothing about.
QByteArray messagesJson(const QJsonArray& messages) {
    return QJsonDocument(QJsonObject{{"messages", messages}}).toJson(QJsonDocument::Compact);
}

// Keeps order and duplicates, so comparing the result with a list pins the position of each
// message and would also show one that was restored twice.
QStringList ids(const QList<UIMessage>& messages) {
    QStringList out;
    for (const UIMessage& message : messages)
        out.append(message.id);
    return out;
}

// Joins the text parts without a separator and skips the other kinds. A message with no text part
// gives an empty string.
QString textOf(const UIMessage& message) {
    QString out;
    for (const UIMessage::Part& part : message.parts) {
        if (const auto* text = part.asText())
            out += text->text;
    }
    return out;
}

// Failed sends are kept among the card action records and told apart by their key alone, so it is
// enough to look at the keys. The map is held in a local because both iterators must come from the
// same map.
bool hasFailedSendRecord(const ChatLocalCache& cache) {
    const QMap<QString, CardActionRecord> records = cache.loadCardActions();
    return std::any_of(records.keyBegin(), records.keyEnd(), isFailedSendKey);
}

} // namespace

// A send whose turn fails stays on its day through hydration, a day switch
// and a restart, keeps its error, and the banner's retry sends that message
// (not the answered one before it).
TEST_F(ChatStreamingStoreTest, AFailedSendSurvivesHydrationAndRestartAndIsWhatTheRetrySends) {
    const QByteArray history = messagesJson(
        {historyMessage("U0", "user", "earlier"), historyMessage("A0", "assistant", "answered")});
    // The server's history holds only U0 and A0 throughout, so a third message on the day can only
    // come from what the client kept.
    hydrateToday(history);
    answer("down", 500);
    store->send(QStringLiteral("typed"), {});
    ASSERT_TRUE(turnEnded());
    ASSERT_TRUE(store->streamErrorByDate().contains(today));
    // The store chose this id itself. It is taken here, before any day switch, so that the later
    // checks can tell the same message from a copy sent under a new id.
    const QString failedId = day(today).last().id;

    // Away and back: the day is hydrated again from a history without it.
    store->selectDate(QStringLiteral("2020-01-01"));
    // Let the other day's hydration end before going back, so that the two hydrations do not
    // overlap.
    ASSERT_TRUE(waitUntil([&] { return !store->isHydrating(); }));
    store->selectDate(today);
    ASSERT_TRUE(waitUntil([&] { return store->hydratedDates().contains(today); }));
    EXPECT_EQ(ids(day(today)), (QStringList{"U0", "A0", failedId}));
    // The cache is checked as well as the view because it is all that the restarted store below
    // has to start from.
    EXPECT_EQ(ids(cache.messages(today)), (QStringList{"U0", "A0", failedId}));
    EXPECT_TRUE(store->streamErrorByDate().contains(today));

    // A restart: a new store over the same cache.
    store = makeStore();
    // The scheduler belongs to one store, so each new store needs it set again. This one runs a
    // flush at once.
    store->setDeltaFlushScheduler([](std::function<void()> flush) { flush(); });
    // Checked before hydrateCurrentDate(), so the error must have been restored from the cache and
    // not found again by a request.
    EXPECT_TRUE(store->streamErrorByDate().contains(today));
    store->hydrateCurrentDate();
    ASSERT_TRUE(waitUntil([&] { return store->hydratedDates().contains(today); }));
    ASSERT_EQ(ids(day(today)), (QStringList{"U0", "A0", failedId}));
    EXPECT_EQ(textOf(day(today).last()), "typed");

    // Set before the retry, in place of the 500 answer, so that the second post succeeds.
    answer(sse({start(QStringLiteral("A2")), text(QStringLiteral("t"), QStringLiteral("ok")),
                frame(QStringLiteral("finish"))}));
    store->resumeAfterError();
    // The first post was the failed send and the second is the retry. Waiting for the count first
    // ties the end awaited next to the retry's turn.
    ASSERT_TRUE(waitUntil([&] { return chatPosts() == 2; }));
    ASSERT_TRUE(turnEnded());
    const QJsonArray sent = sentMessages();
    ASSERT_FALSE(sent.isEmpty());
    // The last message of the body is the one being asked about. A retry that started from the
    // answered question would end the list with U0 instead.
    EXPECT_EQ(sent.last().toObject().value("id").toString(), failedId);
    // The failed message keeps its id and place, and the answer follows it: the retry adds no
    // second copy of "typed".
    EXPECT_EQ(ids(day(today)), (QStringList{"U0", "A0", failedId, "A2"}));
    EXPECT_FALSE(store->streamErrorByDate().contains(today));
    // Success must remove the stored record too, or the next restart would bring the error back
    // for a message that has its answer.
    EXPECT_FALSE(hasFailedSendRecord(cache));
    // Failed sends are not tool cards.
    EXPECT_TRUE(store->cards().records().isEmpty());
}

// Undo takes a failed send off the day for good.
TEST_F(ChatStreamingStoreTest, UndoingAFailedSendForgetsIt) {
    answer("down", 500);
    store->send(QStringLiteral("typed"), {});
    ASSERT_TRUE(turnEnded());
    // Shows that there is a record to remove; without this the check after the undo would pass
    // even if none had ever been written.
    ASSERT_TRUE(hasFailedSendRecord(cache));
    store->undoLastSend();
    EXPECT_TRUE(day(today).isEmpty());
    EXPECT_FALSE(hasFailedSendRecord(cache));
    // Hydrating from an empty history is the real test of "for good": a message left in the cache
    // or in a record would be merged back into the day here.
    hydrateToday(messagesJson({}));
    EXPECT_TRUE(day(today).isEmpty());
}

// Commit went through, verify failed: the retry (also after a restart) only
// verifies the entries the commit made.
TEST_F(ChatStreamingStoreTest, RetryingCommitAndEatAfterAFailedVerifyDoesNotCommitAgain) {
    // The commit succeeds and the verify fails, which stops the action between its two steps. The
    // ids e1 and e2 are known only from this answer.
    backend.on("POST", "/api/tools/commit-meal-plan",
               FakeBackend::Response::json(200, R"({"planId":"p1","entryIds":["e1","e2"]})"));
    backend.on("POST", "/api/tools/verify-meal-entries", FakeBackend::Response::json(500, "x"));
    ProposeMealPlanOutput plan;
    plan.meals = {plannedMeal(QStringLiteral("lunch"), QStringLiteral("f1"), 100)};
    store->cards().commitAndEat(QStringLiteral("c1"), plan);
    // value("c1") gives a default record while there is none, so the wait can poll before the
    // action has written anything.
    ASSERT_TRUE(waitUntil([&] {
        return store->cards().records().value("c1").status == CardActionRecord::Status::failed;
    }));
    // A copy, because the store it comes from is replaced below and the restored record is
    // compared with it as a whole.
    const CardActionRecord failed = store->cards().records().value("c1");
    EXPECT_EQ(failed.resultId, QStringLiteral("p1"));
    EXPECT_EQ(failed.entryIds, (QStringList{"e1", "e2"}));

    // The record and what it learned outlive the store.
    store = makeStore();
    ASSERT_EQ(store->cards().records().value("c1"), failed);

    // Only the verify route changes. The commit route would still answer 200, so a second commit
    // would go through unnoticed but for the request count below.
    backend.on("POST", "/api/tools/verify-meal-entries",
               FakeBackend::Response::json(200, R"({"ok":true})"));
    store->cards().commitAndEat(QStringLiteral("c1"), plan);
    ASSERT_TRUE(waitUntil([&] {
        return store->cards().records().value("c1").status == CardActionRecord::Status::done;
    }));
    // The backend outlives both stores, so the count covers the first attempt and the retry
    // together: one commit, two verifies.
    EXPECT_EQ(requestsTo("POST", "/api/tools/commit-meal-plan").size(), 1u);
    const auto verifies = requestsTo("POST", "/api/tools/verify-meal-entries");
    ASSERT_EQ(verifies.size(), 2u);
    // The retry ran in a store that never saw the commit's answer, so these ids can only come from
    // the restored record.
    EXPECT_EQ(bodyOf("POST", "/api/tools/verify-meal-entries").value("ids").toArray(),
              (QJsonArray{"e1", "e2"}));
    // Verifying must not wipe what the commit had learned: the finished record still names the
    // plan.
    EXPECT_EQ(store->cards().records().value("c1").resultId, QStringLiteral("p1"));
}

// A normal answer ends twice ("finish", then the end of the body): one notice.
TEST_F(ChatStreamingStoreTest, ABackgroundTurnPostsExactlyOneNotice) {
    // Set before the send, so that the whole turn runs in the background.
    appState.value = ApplicationState::background;
    answer(sse({start(QStringLiteral("A1")), text(QStringLiteral("t"), QStringLiteral("hi")),
                frame(QStringLiteral("finish"))}));
    store->send(QStringLiteral("hi"), {});
    ASSERT_TRUE(turnEnded());
    // Delivers what is still queued, so that a second notice from the end of the body would be
    // there to be counted.
    QCoreApplication::processEvents();
    ASSERT_EQ(notifications.added.size(), 1);
    // The identifier is built from the answer's id, here A1.
    EXPECT_EQ(notifications.added.first().identifier, QStringLiteral("chat.turnFinished.A1"));
}

// Takes three stores through stream shapes that differ from the usual start, input, output order:
// a call sent whole, a start sent twice, and events handed to applyStreamEvent without any
// request. In each, the parts must end up on one answer and one card.
TEST_F(ChatStreamingStoreTest, StreamShapesOtherServersSend) {
    // A tool call whose input was not streamed arrives whole, without a start
    // frame: its card shows and settles.
    answer(sse({start(),
                frame(QStringLiteral("tool-input-available"), {{"toolCallId", "c1"},
                                                               {"toolName", "logWeight"},
                                                               {"input", QJsonObject{{"kg", 70}}}}),
                toolOutput("c1"), frame("finish")}));
    store->send(QStringLiteral("hi"), {});
    ASSERT_TRUE(turnEnded());
    // Kept in a named list because the tool pointer below points into its parts.
    const QList<UIMessage> messages = day(today);
    ASSERT_EQ(messages.size(), 2);
    // One part for two frames: the output found the card by its call id and did not add another.
    ASSERT_EQ(messages[1].parts.size(), 1);
    const UIMessage::ToolPart* tool = messages[1].parts[0].asTool();
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(tool->callId, "c1");
    EXPECT_EQ(tool->name, "logWeight");
    EXPECT_EQ(tool->state, UIMessage::ToolState::complete());
    ASSERT_TRUE(tool->input.has_value());
    EXPECT_EQ(tool->input->toObject().value("kg").toNumber(), 70);

    // A repeated start of the same answer continues it.
    store = makeStore();
    // This scheduler drops the flush it is given, so buffered text can only appear because
    // something else in the turn, such as its end, writes it out.
    store->setDeltaFlushScheduler([](std::function<void()>) {});
    // Both text frames use the id t1, so "a" and "b" must join into one part "ab". A second start
    // that reset the answer would leave only "b", and one that opened a new answer would make the
    // day three messages long.
    answer(sse({start(), text("t1", "a"), start(), text("t1", "b"), frame("finish")}));
    store->send(QStringLiteral("hi"), {});
    ASSERT_TRUE(turnEnded());
    ASSERT_EQ(day(today).size(), 2);
    EXPECT_EQ(describe(day(today)[1].parts), QStringList{"text:t1:ab"});

    // Applied directly, the whole call carries its name and input.
    store = makeStore();
    UIStreamEvent started;
    started.kind = UIStreamEvent::Kind::assistantMessageStarted;
    started.messageId = QStringLiteral("A9");
    // The start goes first because it creates the answer A9 that the tool part is then added to.
    store->applyStreamEvent(started, today);
    UIStreamEvent whole;
    whole.kind = UIStreamEvent::Kind::toolPartInputAvailable;
    whole.messageId = QStringLiteral("A9");
    whole.callId = QStringLiteral("c9");
    whole.name = QStringLiteral("searchFoods");
    whole.value = JSONValue::fromString(QStringLiteral("oats"));
    QStringList toolsStarted;
    // Registered before the event is applied, since the callback runs as the card is created and
    // is not replayed later.
    store->setOnAssistantToolStarted([&](const QString& name) { toolsStarted.append(name); });
    store->applyStreamEvent(whole, today);
    // Only the answer is there: nothing was sent, so the day has no user message.
    ASSERT_EQ(day(today).size(), 1);
    // Having its whole input does not finish a call. Without an output the card stays pending.
    EXPECT_EQ(describe(day(today)[0].parts), QStringList{"tool:c9:searchFoods:pending"});
    const QList<UIMessage> direct = day(today);
    EXPECT_EQ(direct[0].parts[0].asTool()->input, whole.value);
    EXPECT_EQ(toolsStarted, QStringList{"searchFoods"});
}

// Every way a turn can end closes its answer's open reasoning.
TEST_F(ChatStreamingStoreTest, EveryTurnExitClosesOpenReasoning) {
    // The false argument leaves the stream without its end, so the reasoning is still open when
    // the turn is broken off.
    const QByteArray opened =
        sse({start(QStringLiteral("A1")), frame("reasoning-start", {{"id", "r1"}}),
             frame("reasoning-delta", {{"id", "r1"}, {"delta", "hm"}})},
            false);
    // The two roads end the turn from opposite sides: the server drops the connection, or the user
    // stops while the server still holds it open.
    for (const char* road : {"cut off", "stopped"}) {
        SCOPED_TRACE(road);
        store = makeStore();
        store->setDeltaFlushScheduler([](std::function<void()>) {});
        auto body = backend.onStream("POST", "/api/chat", 200, {}, kLongerThanSent);
        // The backend counts over both passes, so each pass waits for one post more than it found,
        // not for a fixed number.
        const std::size_t posts = chatPosts();
        store->send(QStringLiteral("hi"), {});
        ASSERT_TRUE(waitUntil([&] { return chatPosts() == posts + 1; }));
        body.write(opened);
        // The text between the colons is empty although "hm" was written: the delta is buffered
        // and its flush was dropped. The size is tested first so that last() is the answer and not
        // the user's message.
        ASSERT_TRUE(waitUntil([&] {
            return day(today).size() == 2 &&
                   describe(day(today).last().parts) == QStringList{"reasoning:r1::open"};
        }));
        // Wrapped in QByteArray to compare the characters; == on two const char pointers would
        // compare addresses.
        if (QByteArray(road) == "stopped")
            store->stop();
        else
            body.abort();
        ASSERT_TRUE(turnEnded());
        // Ending the turn has two jobs here: write out the buffered "hm" and shut the part.
        // Shutting it alone would give "reasoning:r1::shut" and lose the text.
        ASSERT_TRUE(waitUntil([&] {
            return describe(day(today).last().parts) == QStringList{"reasoning:r1:hm:shut"};
        })) << describe(day(today).last().parts).join(' ').toStdString();
        EXPECT_EQ(describe(cache.messages(today).last().parts),
                  QStringList{"reasoning:r1:hm:shut"});
        // After a stop the server's side is still open, so it is ended here before the next pass
        // sets up its own stream.
        if (QByteArray(road) == "stopped")
            body.abort();
    }
}

// Only images, none of which can be prepared: nothing is sent, the reply
// stays staged and the day says why.
TEST_F(ChatStreamingStoreTest, ASendWhoseImagesAllFailKeepsTheReplyAndSaysSo) {
    ReplyToData reply;
    reply.messageId = QStringLiteral("U0");
    reply.role = QStringLiteral("user");
    reply.quote = QStringLiteral("earlier");
    store->setStagedReply(reply);
    // A default QImage is null and cannot be prepared. With the text empty too, nothing remains to
    // be sent.
    store->send(QString(), {QImage()});
    // The staged reply is usually used up by a send; here it must be left whole, so that the user
    // can try again with another image.
    EXPECT_EQ(store->stagedReply(), std::optional<ReplyToData>(reply));
    EXPECT_TRUE(store->streamErrorByDate().contains(today));
    EXPECT_TRUE(day(today).isEmpty());
    EXPECT_FALSE(store->inFlight());
    // Gives a queued request the chance to go out, so that the zero below means none was made and
    // not merely none yet.
    QCoreApplication::processEvents();
    EXPECT_EQ(chatPosts(), 0u);
    // Its retry has nothing of this send to send again.
    store->resumeAfterError();
    QCoreApplication::processEvents();
    EXPECT_EQ(chatPosts(), 0u);
}

// A server's answer body may hold the user's chat: the store logs its length.
TEST_F(ChatStreamingStoreTest, TheStoreLogsNoServerBody) {
    answer("SECRET-CHAT-TEXT", 500);
    store->send(QStringLiteral("hi"), {});
    ASSERT_TRUE(turnEnded());
    // The history failure carries a second marker. Both begin with "SECRET", so a single search
    // finds either body.
    backend.on("GET", "/api/chat/threads", FakeBackend::Response::json(500, "SECRET-HISTORY"));
    store->retryHydration();
    ASSERT_TRUE(waitUntil([&] { return store->hydrationErrorByDate().contains(today); }));
    const QStringList lines = log.texts(QStringLiteral("com.kolvane.app.ChatHistory"));
    // The loop below would pass on an empty list, so first make sure that the failures were logged
    // at all.
    ASSERT_FALSE(lines.isEmpty());
    for (const QString& line : lines) {
        EXPECT_FALSE(line.contains("SECRET")) << line.toStdString();
    }
    // The failed send's record is written to the cache, so the body must stay out of it as well as
    // out of the log.
    EXPECT_FALSE(
        QJsonDocument(cache.loadCardActions().first().toJson()).toJson().contains("SECRET"));
}

// A store that goes while its turn still looks up the day's thread asks the
// backend nothing more once the answer comes.
TEST_F(ChatStreamingStoreTest, AStoreGoneWhileATurnLooksUpItsDaySendsNothingMore) {
    thread(today, messagesJson({}));
    // Shared with the backend's handler, which may still be using the gate when the test's own
    // locals are gone.
    auto gate = std::make_shared<Gate>();
    // The deleter frees nothing; it opens the gate when the scope ends. A failed ASSERT returns
    // early, and without this the handler would be left waiting in the backend.
    const std::unique_ptr<Gate, void (*)(Gate*)> release(gate.get(),
                                                         [](Gate* held) { held->open(); });
    const std::string threads = QStringLiteral(R"({"threads":[{"id":"T1","threadLocalDate":"%1",)"
                                               R"("createdAt":"2025-01-01T00:00:00Z"}]})")
                                    .arg(today)
                                    .toStdString();
    backend.on("GET", "/api/chat/threads", [gate, threads](const FakeBackend::Request&) {
        // Holds the answer back, which keeps the turn in the middle of its lookup for as long as
        // the test needs.
        gate->wait();
        return FakeBackend::Response::json(200, threads);
    });
    answer(sse({start(), frame(QStringLiteral("finish"))}));
    // Counted before the send, so that the wait below sees this turn's lookup and not an earlier
    // one.
    const std::size_t lookups = requestsTo("GET", "/api/chat/threads").size();
    store->send(QStringLiteral("hi"), {});
    ASSERT_TRUE(waitUntil([&] { return requestsTo("GET", "/api/chat/threads").size() > lookups; }));
    // The order matters: the store goes while the answer is held, and only then is the gate
    // opened, so the answer arrives for a store that no longer exists.
    store.reset();
    gate->open();
    // That nothing happens cannot be waited for as a condition, so a late request is given a fixed
    // 200 ms to show up.
    QTest::qWait(200);
    // Reading the messages of thread T1 would be the next step after the lookup, and the chat post
    // would come after that. Neither may happen.
    EXPECT_TRUE(requestsTo("GET", "/api/chat/threads/T1/messages").empty());
    EXPECT_EQ(chatPosts(), 0u);
}

// No card says "Working..." once its turn is over: a call whose input the
// writer refused fails with the writer's reason, and a call left without a
// result fails when the turn ends, however it ends.
TEST_F(ChatStreamingStoreTest, NoToolCardIsStillWorkingAfterItsTurn) {
    // It carries the tool's name and input as well as the error, so it can be used both after a
    // start frame and after a call sent whole.
    const QJsonObject refused = frame(QStringLiteral("tool-input-error"),
                                      {{"toolCallId", "c1"},
                                       {"toolName", "logWeight"},
                                       {"input", QJsonObject{{"kg", "lots"}}},
                                       {"errorText", "Invalid input: kg must be a number"}});
    struct Case {
        const char* name;
        QList<QJsonObject> frames;
        // The state the single card must end in: the writer's own reason where one was sent, the
        // general "Tool error" where the turn just ended.
        UIMessage::ToolState state;
    };
    const QList<Case> cases{
        {"refused input",
         {start(), toolStart("c1", "logWeight"), refused, frame("finish")},
         UIMessage::ToolState::error(QStringLiteral("Invalid input: kg must be a number"))},
        {"refused input of a call sent whole",
         {start(),
          frame("tool-input-available",
                {{"toolCallId", "c1"}, {"toolName", "logWeight"}, {"input", QJsonObject{}}}),
          refused, frame("finish")},
         UIMessage::ToolState::error(QStringLiteral("Invalid input: kg must be a number"))},
        {"no result before the finish",
         {start(), toolStart("c1", "logWeight"), frame("finish")},
         UIMessage::ToolState::error(QStringLiteral("Tool error"))},
        {"a body cut off after the call",
         {start(), toolStart("c1", "logWeight")},
         UIMessage::ToolState::error(QStringLiteral("Tool error"))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        store = makeStore();
        store->setDeltaFlushScheduler([](std::function<void()>) {});
        // Derived from the frames: a case whose last frame is not "finish" stands for a broken
        // body. Only the last case, which ends with the tool start, is sent without the stream's
        // end.
        const bool cutOff = c.frames.last()["type"] != "finish";
        answer(sse(c.frames, !cutOff));
        store->send(QStringLiteral("hi"), {});
        ASSERT_TRUE(turnEnded());
        // The cached copy is checked like the shown one, because a card stored as pending would
        // show as working again after a restart.
        for (const QList<UIMessage>& messages : {day(today), cache.messages(today)}) {
            ASSERT_EQ(messages.size(), 2);
            // One part also where the call came whole and was then refused: the refusal must fail
            // the existing card, not add a second one.
            ASSERT_EQ(messages[1].parts.size(), 1);
            const UIMessage::ToolPart* tool = messages[1].parts[0].asTool();
            ASSERT_NE(tool, nullptr);
            EXPECT_EQ(tool->state, c.state);
        }
    }
}

// A later step that reuses an earlier step's call id fills its own card: the
// earlier card keeps its input and output, and the completion names the tool
// that ran.
TEST_F(ChatStreamingStoreTest, ACallIdReusedByALaterStepSettlesItsOwnCard) {
    // Both helpers always use call_0, so only the order of the frames tells which step's card a
    // frame is meant for.
    const auto input = [](const char* name, const QJsonObject& value) {
        return frame("tool-input-available",
                     {{"toolCallId", "call_0"}, {"toolName", name}, {"input", value}});
    };
    const auto output = [](const QJsonObject& value) {
        return frame("tool-output-available", {{"toolCallId", "call_0"}, {"output", value}});
    };
    // Each step runs start, input, output. When the second start for call_0 arrives the first card
    // is already complete, so it must open a new card, and the frames after it must go to that
    // one.
    answer(sse({start(), frame("start-step"), toolStart("call_0", "getMealPlan"),
                input("getMealPlan", {{"date", today}}), output({{"planned", 2}}),
                frame("finish-step"), frame("start-step"), toolStart("call_0", "logWeight"),
                input("logWeight", {{"kg", 70}}), output({{"weightKg", 70}}), frame("finish-step"),
                frame("finish")}));
    QStringList completed;
    QObject::connect(store.get(), &ChatStreamingStore::onAssistantToolCompleted,
                     [&](const QString& name, const QString&) { completed.append(name); });
    store->send(QStringLiteral("hi"), {});
    ASSERT_TRUE(turnEnded());
    const QList<UIMessage> messages = day(today);
    ASSERT_EQ(messages.size(), 2);
    EXPECT_EQ(describe(messages[1].parts),
              (QStringList{"tool:call_0:getMealPlan:complete", "tool:call_0:logWeight:complete"}));
    ASSERT_EQ(messages[1].parts.size(), 2);
    const UIMessage::ToolPart* plan = messages[1].parts[0].asTool();
    const UIMessage::ToolPart* weight = messages[1].parts[1].asTool();
    // A missing value becomes Undefined, which equals no object, so a card that lost its input or
    // output fails the comparison instead of reading an empty optional.
    const auto json = [](const std::optional<JSONValue>& value) {
        return value ? value->toJson() : QJsonValue(QJsonValue::Undefined);
    };
    EXPECT_EQ(json(plan->input), QJsonObject({{"date", today}}));
    EXPECT_EQ(json(plan->output), QJsonObject({{"planned", 2}}));
    EXPECT_EQ(json(weight->input), QJsonObject({{"kg", 70}}));
    EXPECT_EQ(json(weight->output), QJsonObject({{"weightKg", 70}}));
    // The list pins the order and one report for each output. The second name would be getMealPlan
    // again if the completion were looked up by the first card with this id.
    EXPECT_EQ(completed, (QStringList{"getMealPlan", "logWeight"}));
    EXPECT_EQ(store->lastTurnCompletedTools(), (QSet<QString>{"getMealPlan", "logWeight"}));
}

// A refused call of a later step that reuses an earlier step's call id
// never touches the earlier step's finished card. Refused without a start
// frame of its own step, it gets a failed card of its own; refused after its
// own start, it fails that card.
TEST_F(ChatStreamingStoreTest, ARefusedCallOfALaterStepLeavesTheEarlierCardAsItWas) {
    // A finished call: its card is complete with {"planned": 2} before the second step begins, and
    // that is what has to survive.
    const QJsonObject firstStep[] = {
        toolStart("call_0", "getMealPlan"),
        frame("tool-input-available",
              {{"toolCallId", "call_0"}, {"toolName", "getMealPlan"}, {"input", QJsonObject{}}}),
        frame("tool-output-available",
              {{"toolCallId", "call_0"}, {"output", QJsonObject{{"planned", 2}}}}),
    };
    const QJsonObject refused = frame("tool-input-error", {{"toolCallId", "call_0"},
                                                           {"toolName", "logWeight"},
                                                           {"input", QJsonObject{{"kg", "lots"}}},
                                                           {"errorText", "kg must be a number"}});
    const struct {
        const char* name;
        QList<QJsonObject> secondStep;
    } cases[] = {
        {"no start frame", {refused}},
        {"its own start frame", {toolStart("call_0", "logWeight"), refused}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        store = makeStore();
        store->setDeltaFlushScheduler([](std::function<void()>) {});
        // Both cases share everything but the second step: the answer and first step open, the
        // first call runs to its output, and a finish-step and start-step mark the border after
        // which call_0 means a new call.
        QList<QJsonObject> frames{start(), frame("start-step")};
        for (const QJsonObject& f : firstStep)
            frames.append(f);
        frames += {frame("finish-step"), frame("start-step")};
        frames += c.secondStep;
        frames += {frame("finish-step"), frame("finish")};
        answer(sse(frames));
        store->send(QStringLiteral("hi"), {});
        ASSERT_TRUE(turnEnded());
        for (const QList<UIMessage>& messages : {day(today), cache.messages(today)}) {
            ASSERT_EQ(messages.size(), 2);
            // The same result is expected of both cases: with or without its own start frame, the
            // refusal ends in a second card named logWeight.
            EXPECT_EQ(describe(messages[1].parts), (QStringList{"tool:call_0:getMealPlan:complete",
                                                                "tool:call_0:logWeight:error"}));
            ASSERT_EQ(messages[1].parts.size(), 2);
            const UIMessage::ToolPart* plan = messages[1].parts[0].asTool();
            // An ASSERT, because the next line reads through the optional.
            ASSERT_TRUE(plan->output);
            EXPECT_EQ(plan->output->toJson(), QJsonObject({{"planned", 2}}));
            EXPECT_EQ(messages[1].parts[1].asTool()->state,
                      UIMessage::ToolState::error(QStringLiteral("kg must be a number")));
        }
    }
}

// A tool that streams preliminary results sends several outputs for one
// call: each replaces what the card shows, the last output (or an error after
// them) decides, and every output the card takes is reported as a completion.
TEST_F(ChatStreamingStoreTest, AToolsLastOutputOrErrorDecidesItsCard) {
    // The number n marks which output a card is showing, so a skipped or misplaced draft can be
    // seen in the result.
    const auto draft = [](const char* callId, int n) {
        return frame("tool-output-available",
                     {{"toolCallId", callId}, {"output", QJsonObject{{"draft", n}}}});
    };
    const QJsonObject failed =
        frame("tool-output-error", {{"toolCallId", "c1"}, {"errorText", "Lookup failed"}});
    struct Card {
        UIMessage::ToolState state;
        // Empty when the card must show no output, either because an error replaced its drafts or
        // because none ever reached it.
        std::optional<int> draft;
    };
    struct Case {
        const char* name;
        QList<QJsonObject> frames;
        QList<Card> cards;
        // One name for each output a card took, in order. An error adds none: drafts 1 and 2
        // followed by a failure give two entries.
        QStringList completed;
    };
    const auto complete = UIMessage::ToolState::complete();
    // In the reuse cases an output goes to the newest card with its call id. With draft 1 before
    // the second start and drafts 2 and 3 after it, the cards show 1 and 3. If the first card is
    // still open at the second start, it gets none of them and fails with "Tool error" when the
    // turn ends.
    const QList<Case> cases{
        {"drafts, then the final output",
         {start(), toolStart("c1", "searchFoods"), draft("c1", 1), draft("c1", 2), draft("c1", 3),
          frame("finish")},
         {{complete, 3}},
         {"searchFoods", "searchFoods", "searchFoods"}},
        {"an error after drafts",
         {start(), toolStart("c1", "searchFoods"), draft("c1", 1), draft("c1", 2), failed,
          frame("finish")},
         {{UIMessage::ToolState::error(QStringLiteral("Lookup failed")), std::nullopt}},
         {"searchFoods", "searchFoods"}},
        {"drafts of a call id a later step reuses",
         {start(), toolStart("c0", "getMealPlan"), draft("c0", 1), toolStart("c0", "logWeight"),
          draft("c0", 2), draft("c0", 3), frame("finish")},
         {{complete, 1}, {complete, 3}},
         {"getMealPlan", "logWeight", "logWeight"}},
        {"drafts of a call id a later step reuses while the earlier card is still open",
         {start(), toolStart("c0", "getMealPlan"), toolStart("c0", "logWeight"), draft("c0", 2),
          draft("c0", 3), frame("finish")},
         {{UIMessage::ToolState::error(QStringLiteral("Tool error")), std::nullopt}, {complete, 3}},
         {"logWeight", "logWeight"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        store = makeStore();
        store->setDeltaFlushScheduler([](std::function<void()>) {});
        QStringList completed;
        // Connected anew in each pass, because every case has a new store and the old connection
        // went with the old one.
        QObject::connect(store.get(), &ChatStreamingStore::onAssistantToolCompleted,
                         [&](const QString& name, const QString&) { completed.append(name); });
        answer(sse(c.frames));
        store->send(QStringLiteral("hi"), {});
        ASSERT_TRUE(turnEnded());
        for (const QList<UIMessage>& messages : {day(today), cache.messages(today)}) {
            ASSERT_EQ(messages.size(), 2);
            ASSERT_EQ(messages[1].parts.size(), c.cards.size());
            for (qsizetype i = 0; i < c.cards.size(); ++i) {
                const UIMessage::ToolPart* tool = messages[1].parts[i].asTool();
                ASSERT_NE(tool, nullptr);
                EXPECT_EQ(tool->state, c.cards[i].state) << i;
                // Turns the output into the number of its draft, or into nothing when there is no
                // output, so that a card without output differs from one showing 0.
                const std::optional<int> shown =
                    tool->output
                        ? std::optional<int>(tool->output->toObject().value("draft").toNumber())
                        : std::nullopt;
                EXPECT_EQ(shown, c.cards[i].draft) << i;
            }
        }
        EXPECT_EQ(completed, c.completed);
    }
}

// A stream may start a second answer before the first is over. The turn's
// end settles every answer its stream started, and leaves alone the answer
// of the next turn that the queue started meanwhile.
TEST_F(ChatStreamingStoreTest, ATurnsEndSettlesEveryAnswerItStartedAndNoOther) {
    // No length is given here, because this body is ended properly with finish() and not broken
    // off.
    auto body = backend.onStream("POST", "/api/chat");
    store->send(QStringLiteral("A"), {});
    // The first post must have reached its stream before the second stream is set up below, so
    // that A's request gets the first and B's the second.
    ASSERT_TRUE(waitUntil([&] { return chatPosts() == 1; }));
    // Sent while A's turn is running, so B waits in the queue and makes no post yet.
    store->send(QStringLiteral("B"), {});
    auto next = backend.onStream("POST", "/api/chat");
    // A1 is left with open reasoning and an open call when A2 starts, and the finish comes during
    // A2. The body itself stays open, so the first turn's stream has not ended yet.
    body.write(
        sse({start("A1"), frame("reasoning-start", {{"id", "r1"}}), toolStart("c1", "searchFoods"),
             start("A2"), text("t2", "done"), frame("finish")},
            false));
    // The finished answer drains the queue: B's turn runs and opens a card.
    ASSERT_TRUE(waitUntil([&] { return chatPosts() == 2; }));
    next.write(sse({start("B1"), toolStart("c3", "logWeight")}, false));
    // An answer that is not there yet gives "missing", which equals no expected parts, so a wait
    // on it simply goes on.
    const auto parts = [&](const QString& id) {
        for (const UIMessage& message : day(today)) {
            if (message.id == id)
                return describe(message.parts);
        }
        return QStringList{"missing"};
    };
    // B1's card must be open before the first body ends; otherwise there would be nothing for that
    // end to settle by mistake.
    ASSERT_TRUE(waitUntil([&] { return parts("B1") == QStringList{"tool:c3:logWeight:pending"}; }));
    body.finish();
    // A1 is no longer the latest answer, yet it must be settled. Its reasoning is shut with empty
    // text because no delta was sent for it.
    ASSERT_TRUE(waitUntil([&] {
        return parts("A1") == QStringList{"reasoning:r1::shut", "tool:c1:searchFoods:error"};
    })) << parts("A1").join(' ').toStdString();
    EXPECT_EQ(parts("A2"), QStringList{"text:t2:done"});
    // Leaves time for a late settling to reach B1 before checking that its card is still pending.
    QTest::qWait(50);
    EXPECT_EQ(parts("B1"), QStringList{"tool:c3:logWeight:pending"});
    EXPECT_TRUE(store->inFlight());

    // B's own output now completes the card, which shows that the first turn's end had not closed
    // it to later frames.
    next.write(sse({toolOutput("c3"), frame("finish")}));
    next.finish();
    ASSERT_TRUE(turnEnded());
    EXPECT_EQ(parts("B1"), QStringList{"tool:c3:logWeight:complete"});
    for (const UIMessage& message : cache.messages(today)) {
        if (message.id == QStringLiteral("A1")) {
            EXPECT_EQ(describe(message.parts),
                      (QStringList{"reasoning:r1::shut", "tool:c1:searchFoods:error"}));
        }
    }
}

// An answer that a turn cut off (a quit, a lost connection) left unfinished
// comes back from the local cache or the server ended, as the turn's own end
// would have left it; a day a turn still streams into keeps its spinners.
TEST_F(ChatStreamingStoreTest, AnUnfinishedAnswerComesBackEndedUnlessItsDayIsStreaming) {
    // The parts of the locally cached answer once ended: the reasoning keeps its text and is shut,
    // and the call without a result has failed.
    const QStringList ended{"reasoning:r1:hm:shut", "tool:c1:searchFoods:error"};
    const auto lastParts = [&](const QList<UIMessage>& messages) {
        return messages.isEmpty() ? QStringList{"none"} : describe(messages.last().parts);
    };
    // The server's form of a call that has its input but no output, which is how a broken turn
    // leaves it.
    const auto unfinishedCard = QJsonObject{{"type", "tool-searchFoods"},
                                            {"toolCallId", "c1"},
                                            {"state", "input-available"},
                                            {"input", QJsonObject{{"query", "oats"}}}};
    const auto serverAnswer = [&](const QString& id) {
        return QJsonObject{{"id", id},
                           {"role", "assistant"},
                           {"parts", QJsonArray{QJsonObject{{"type", "reasoning"}, {"text", "hm"}},
                                                unfinishedCard}},
                           {"createdAt", "2025-01-01T00:00:01Z"}};
    };
    // The server's reasoning part has no id, so the store makes one from the message id: X1 gives
    // X1-r0, and X3 further down gives X3-r0.
    const QStringList endedFromServer{QStringLiteral("reasoning:X1-r0:hm:shut"),
                                      "tool:c1:searchFoods:error"};

    // The server's history of the shown day, and the cache it writes.
    hydrateToday(messagesJson({historyMessage("U1", "user", "oats?"), serverAnswer("X1")}));
    EXPECT_EQ(lastParts(day(today)), endedFromServer);
    EXPECT_EQ(lastParts(cache.messages(today)), endedFromServer);
    ASSERT_EQ(day(today).last().parts.size(), 2);
    EXPECT_EQ(day(today).last().parts[1].asTool()->state,
              UIMessage::ToolState::error(QStringLiteral("Tool error")));

    // Another day, from the cache.
    const QString other = QStringLiteral("2025-01-01");
    // The same unfinished state in the client's own form: the reasoning is still open (true) and
    // the call is pending.
    const UIMessage unfinished{
        QStringLiteral("X2"),
        UIMessage::Role::assistant,
        {UIMessage::Part::reasoning("r1", "hm", true),
         UIMessage::Part::tool("c1", "searchFoods", UIMessage::ToolState::pending())}};
    cache.replaceMessages({unfinished}, other);
    store->selectDate(other);
    // Checked straight after selectDate, with no wait, so what is shown comes from the cache and
    // not from a server answer.
    EXPECT_EQ(lastParts(day(other)), ended);

    // The server's copy of an answer whose stream broke off, brought back by
    // the turn's own recovery.
    ASSERT_TRUE(waitUntil([&] { return !store->isHydrating(); }));
    store->selectDate(today);
    ASSERT_TRUE(
        waitUntil([&] { return store->hydratedDates().contains(today) && !store->isHydrating(); }));
    auto body = backend.onStream("POST", "/api/chat", 200, {}, kLongerThanSent);
    store->send(QStringLiteral("more"), {});
    ASSERT_TRUE(waitUntil([&] { return chatPosts() == 1; }));
    // The server's history below has to contain this very message under the id the store gave it,
    // so that X3 counts as the answer to it.
    const QString sent = day(today).last().id;
    // Put in place after the post arrived and before the connection breaks, because the recovery
    // reads the history as soon as the turn is cut off.
    thread(today, messagesJson({historyMessage("U1", "user", "oats?"), serverAnswer("X1"),
                                historyMessage(sent, "user", "more"), serverAnswer("X3")}));
    body.write(sse({start("A1"), toolStart("c1", "searchFoods")}, false));
    // Waits until the answer has started, so that the abort breaks a running answer and not a
    // request without one.
    ASSERT_TRUE(waitUntil([&] { return store->streamingTurnId().has_value(); }));
    body.abort();
    ASSERT_TRUE(turnEnded());
    // The stream called its answer A1 and the server's copy is X3, so seeing X3 last proves that
    // the recovery brought back the server's version.
    ASSERT_TRUE(waitUntil([&] { return !day(today).isEmpty() && day(today).last().id == "X3"; }));
    EXPECT_EQ(lastParts(day(today)),
              (QStringList{"reasoning:X3-r0:hm:shut", "tool:c1:searchFoods:error"}));
    // The lost connection is not reported, since the answer was recovered.
    EXPECT_FALSE(store->streamErrorByDate().contains(today));

    // While a turn streams into today, today's restored parts stay open.
    auto held = backend.onStream("POST", "/api/chat", 200, {}, kLongerThanSent);
    store->send(QStringLiteral("again"), {});
    ASSERT_TRUE(waitUntil([&] { return chatPosts() == 2; }));
    held.write(sse({start("A4")}, false));
    // The turn must be known to stream into today before the cache is replaced, because that is
    // the one condition that keeps restored parts open.
    ASSERT_TRUE(waitUntil([&] { return store->streamingTurnId() == QStringLiteral("A4"); }));
    // The same unfinished answer that came back ended for the other day. Leaving today and
    // returning makes the store read it again, this time with a turn running.
    cache.replaceMessages({unfinished}, today);
    store->selectDate(other);
    store->selectDate(today);
    EXPECT_EQ(lastParts(day(today)),
              (QStringList{"reasoning:r1:hm:open", "tool:c1:searchFoods:pending"}));
    // The turn is stopped and its end awaited before the held connection is dropped, so the abort
    // does not reach a running turn.
    store->stop();
    ASSERT_TRUE(turnEnded());
    held.abort();
}
