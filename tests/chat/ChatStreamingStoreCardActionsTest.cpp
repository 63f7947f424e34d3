/*
 * Runs the actions of chat cards against a fake backend and checks the request sent, the card's
 * record and the side effects: analytics, reminders, the mutation tick and the messages sent to
 * the assistant. The fixture first loads a day whose one assistant message holds all the cards. A
 * test then sets the backend's answer, calls an action on store->cards() and usually waits with
 * settled() until the record leaves pending, because requests run asynchronously. Discards and
 * fallbacks report at once and are checked without that wait. Tests that loop over cases keep one
 * store and one backend, so they clear the captures or compare with a count taken before the
 * action.
 */
#include "chat/ChatStreamingStoreFixture.h"
#include "chat/tools/AssistantPartDispatch.h"
#include "net/RestMutationSignal.h"

#include <QRegularExpression>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

// Builds a completed plan card. A committed plan carries its meals in "input" and a proposed one
// in "output"; the other side holds only {"ok": true}, so code that reads the wrong side finds no
// meals.
QJsonObject planTool(const QString& name, const QString& callId, const QStringList& mealTypes) {
    QJsonArray meals;
    // Keeps the spelling of the meal type: "Lunch" gives mealType "Lunch" and foodId "f-Lunch".
    for (const QString& type : mealTypes)
        meals.append(QJsonObject{{"mealType", type}, {"foodId", "f-" + type}, {"amountG", 100}});
    return {{"type", "tool-" + name},
            {"toolCallId", callId},
            {"state", "output-available"},
            {name == "commitMealPlan" ? "input" : "output", QJsonObject{{"meals", meals}}},
            {name == "commitMealPlan" ? "output" : "input", QJsonObject{{"ok", true}}}};
}

// Today's thread T1: one assistant message M1 holding the cards acted on.
QByteArray cardsHistory() {
    // Tests commit plan1, with Lunch and dinner, and the others surround it. old1 shares lunch in
    // other letter case, old2 shares nothing, old3 and old4 share dinner and get records from the
    // test, and old5 shares lunch but has no output yet. eat1 is an already committed lunch.
    // Changing a meal type or state here changes which cards a commit retires.
    const QJsonArray parts{
        QJsonObject{{"type", "tool-proposeFoodAdd"},
                    {"toolCallId", "food1"},
                    {"state", "output-available"},
                    {"output", QJsonObject{{"name", "Oat bar"}, {"isPublic", true}}}},
        planTool("proposeMealPlan", "plan1", {"Lunch", "dinner"}),
        planTool("proposeMealPlan", "old1", {"LUNCH"}),
        planTool("proposeMealPlan", "old2", {"breakfast"}),
        planTool("commitMealPlan", "old3", {"dinner"}),
        planTool("proposeMealPlan", "old4", {"dinner"}),
        QJsonObject{
            {"type", "tool-proposeMealPlan"},
            {"toolCallId", "old5"},
            {"state", "input-available"},
            {"input", QJsonObject{{"meals", QJsonArray{QJsonObject{{"mealType", "lunch"}}}}}}},
        planTool("commitMealPlan", "eat1", {"lunch"}),
    };
    // The id M1 is the message id that expectChatRef() looks for in every request.
    const QJsonObject messages{
        {"messages", QJsonArray{QJsonObject{{"id", "U1"},
                                            {"role", "user"},
                                            {"parts", QJsonArray{QJsonObject{{"type", "text"},
                                                                             {"text", "plan"}}}},
                                            {"createdAt", "2025-01-01T00:00:00Z"}},
                                QJsonObject{{"id", "M1"},
                                            {"role", "assistant"},
                                            {"parts", parts},
                                            {"createdAt", "2025-01-01T00:00:01Z"}}}}};
    return QJsonDocument(messages).toJson(QJsonDocument::Compact);
}

// Has the same order of fields as the entries of events(), so the two can be compared directly.
QStringList event(const QString& type, const QString& status, const QString& path) {
    return {type, status, path};
}

class ChatStreamingStoreCardActionsTest : public ChatStreamingStoreTest {
protected:
    void SetUp() override {
        // The cards have to be in the shown day before a test acts, because a chat reference names
        // the thread and message of its card.
        hydrateToday(cardsHistory());
        // The probe reads the member each time it is called, so a test can switch between guest
        // and signed in halfway through.
        store->cards().setGuestSessionProbe([this] { return guest; });
        // Collects each signal as "tool@day". Tests also use the list to show that an action did
        // not announce itself.
        QObject::connect(store.get(), &ChatStreamingStore::onAssistantToolCompleted,
                         [this](const QString& tool, const QString& key) {
                             completed.append(tool + "@" + key);
                         });
    }
    // Reduces each capture to type, status and path and checks the event name on the way. A
    // missing property turns into an empty string and so fails the comparison.
    QList<QStringList> events() const {
        QList<QStringList> out;
        for (const auto& capture : analytics.captures) {
            EXPECT_EQ(capture.event, QStringLiteral("ios_card_action"));
            out.append({capture.properties.value("action_type").toString(),
                        capture.properties.value("status").toString(),
                        capture.properties.value("path").toString()});
        }
        return out;
    }
    // A card without a record does not count as settled, so this also waits for an action that has
    // not written one yet. It returns false if the wait runs out.
    bool settled(const QString& callId) {
        return waitUntil([&] {
            return store->cards().records().contains(callId) &&
                   store->cards().records().value(callId).status !=
                       CardActionRecord::Status::pending;
        });
    }
    // Counts the calls to tool routes; the rfind() from position 0 is a plain "starts with".
    std::size_t toolRequests() const {
        std::size_t n = 0;
        for (const auto& request : backend.requests())
            n += request.path.rfind("/api/tools/", 0) == 0;
        return n;
    }
    // The chat reference of a request body, checked against this day's card.
    void expectChatRef(const QJsonObject& ref, const QString& callId, const QString& type) {
        // Shared by all actions: only the call id and the action type differ between them.
        EXPECT_EQ(ref.value("threadId"), "T1");
        EXPECT_EQ(ref.value("messageId"), "M1");
        EXPECT_EQ(ref.value("toolCallId"), callId);
        EXPECT_EQ(ref.value("source"), "ios");
        const QJsonObject action = ref.value("action").toObject();
        EXPECT_EQ(action.value("type"), type);
        // Accepts upper-case hex digits only, so an id in lower case fails. Being static, the
        // pattern is built once for all calls.
        static const QRegularExpression uuid(
            QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"));
        EXPECT_TRUE(uuid.match(action.value("id").toString()).hasMatch())
            << action.value("id").toString().toStdString();
    }

    bool guest = false;
    QStringList completed;
};

} // namespace

// Also follows the card beyond the confirmation, when its visibility is changed again.
TEST_F(ChatStreamingStoreCardActionsTest, ConfirmFoodAddSendsTheChosenVisibility) {
    backend.on(
        "POST", "/api/tools/confirm-food-add",
        FakeBackend::Response::json(200, R"({"id":"food9","name":"Oat bar","created":true})"));
    ProposeFoodAddOutput food;
    food.name = QStringLiteral("Oat bar");
    food.proteinG = 5;
    food.calories = 180;
    // The opposite of the false passed to confirmFoodAdd() below, so the body shows that the
    // user's choice wins over the proposal.
    food.isPublic = true;
    store->cards().confirmFoodAdd(QStringLiteral("food1"), food, false);
    // Checked without waiting: the record is pending before the call returns.
    EXPECT_EQ(store->cards().records().value("food1").status, CardActionRecord::Status::pending);
    ASSERT_TRUE(settled("food1"));
    const CardActionRecord record = store->cards().records().value("food1");
    EXPECT_EQ(record.type, QStringLiteral("confirmFoodAdd"));
    EXPECT_EQ(record.status, CardActionRecord::Status::done);
    // Taken from the "id" of the backend's answer.
    EXPECT_EQ(record.resultId, QStringLiteral("food9"));
    const QJsonObject body = bodyOf("POST", "/api/tools/confirm-food-add");
    EXPECT_EQ(body.value("isPublic"), false);
    EXPECT_EQ(body.value("name"), "Oat bar");
    EXPECT_EQ(body.value("calories"), 180);
    expectChatRef(body.value("chatRef").toObject(), "food1", "confirmFoodAdd");
    // A confirmation carries no value in its action, unlike the visibility change further down.
    EXPECT_FALSE(body.value("chatRef").toObject().value("action").toObject().contains("value"));
    EXPECT_EQ(events(), (QList<QStringList>{event("confirmFoodAdd", "done", "rest")}));
    EXPECT_EQ(completed, QStringList{"confirmFoodAdd@" + today});

    // The visibility chosen afterwards is recorded with the chat, and only
    // for a card of the shown day.
    store->cards().setFoodVisibility(QStringLiteral("food1"), true);
    // No card of the loaded day has this call id, so the call must send nothing.
    store->cards().setFoodVisibility(QStringLiteral("elsewhere"), true);
    ASSERT_TRUE(
        waitUntil([&] { return !requestsTo("POST", "/api/chat/record-tool-action").empty(); }));
    // Gives a wrong second request time to arrive; without the pause the count could be taken too
    // early.
    QTest::qWait(100);
    ASSERT_EQ(requestsTo("POST", "/api/chat/record-tool-action").size(), 1u);
    const QJsonObject ref = bodyOf("POST", "/api/chat/record-tool-action");
    expectChatRef(ref, "food1", "setVisibility");
    EXPECT_EQ(ref.value("action").toObject().value("value"), (QJsonObject{{"isPublic", true}}));
    // The later choice does not overwrite the card's record, and it adds no analytics event
    // either.
    EXPECT_EQ(store->cards().records().value("food1").type, QStringLiteral("confirmFoodAdd"));
    EXPECT_EQ(analytics.captures.size(), 1);
}

// A failed request and a 200 answer with an "error" field must leave the same record and event;
// only the log line tells them apart.
TEST_F(ChatStreamingStoreCardActionsTest, ARunThatFailsEndsFailedAndReportsIt) {
    struct Case {
        const char* name;
        FakeBackend::Response answer;
        // Just the beginning of the line, because the text after it can depend on the transport.
        const char* log;
    };
    const QList<Case> cases{
        {"server error", FakeBackend::Response::json(500, "down"),
         "[card-action] confirmFoodAdd failed: "},
        {"error in the envelope", FakeBackend::Response::json(200, R"({"error":"no such food"})"),
         "[card-action] confirmFoodAdd handler error: no such food"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Captures and log outlast a round, and the second case would otherwise see the first
        // one's.
        analytics.captures.clear();
        log.clear();
        backend.on("POST", "/api/tools/confirm-food-add", c.answer);
        // The second round starts with a failed record from the first. That is no problem for
        // settled(), because the action sets the record to pending before it returns.
        store->cards().confirmFoodAdd(QStringLiteral("food1"), {}, true);
        ASSERT_TRUE(settled("food1"));
        EXPECT_EQ(store->cards().records().value("food1").status, CardActionRecord::Status::failed);
        EXPECT_FALSE(store->cards().records().value("food1").resultId.has_value());
        EXPECT_EQ(events(), (QList<QStringList>{event("confirmFoodAdd", "failed", "rest")}));
        bool logged = false;
        for (const QString& line : log.texts("com.kolvane.app.ChatHistory"))
            logged |= line.startsWith(QString::fromUtf8(c.log));
        EXPECT_TRUE(logged);
        // The completion signal belongs to success only.
        EXPECT_TRUE(completed.isEmpty());
    }
}

// A tool's error text is the backend's own and may carry anything: every
// card action's log line shows it with the secrets hidden and cut to a
// bounded length.
TEST_F(ChatStreamingStoreCardActionsTest, AHandlerErrorIsLoggedWithItsSecretsHidden) {
    // The secrets come first and the 20000 filler characters after them, so cutting the text
    // cannot hide them by itself.
    const QString error = QStringLiteral(R"(Bearer sk-live-4242 and "apiKey": "AKIA9" )") +
                          QString(20000, QLatin1Char('x'));
    // Built with QJsonDocument because the error contains quotes that need escaping inside JSON.
    const std::string refusal =
        QJsonDocument(QJsonObject{{"error", error}}).toJson(QJsonDocument::Compact).toStdString();
    ProposeMealPlanOutput plan;
    plan.meals = {plannedMeal(QStringLiteral("Lunch"), QStringLiteral("f1"), 120)};
    // One way by which a backend's error text can reach the log.
    struct Road {
        const char* name;
        // Holds more than one pair when the action must get past an earlier route before it meets
        // the refusal.
        std::vector<std::pair<const char*, std::string>> answers; // route, body
        std::function<void()> act;
        const char* line;
    };
    // The last road lets the commit succeed with one entry, so the refusal comes from the verify
    // request. It has to set the commit route again, because the road before left a refusal there.
    const Road roads[] = {
        {"confirm food add",
         {{"/api/tools/confirm-food-add", refusal}},
         [&] { store->cards().confirmFoodAdd(QStringLiteral("food1"), {}, true); },
         "[card-action] confirmFoodAdd handler error: "},
        {"update food",
         {{"/api/tools/update-food", refusal}},
         [&] { await(store->cards().updateFoodVisibility(QStringLiteral("f1"), true)); },
         "[card-action] updateFood handler error: "},
        {"forget memory",
         {{"/api/tools/forget-memory", refusal}},
         [&] { store->cards().undoMemory(QStringLiteral("mem1"), QStringLiteral("m1")); },
         "[card-action] forgetMemory refused: "},
        {"commit and eat: the commit",
         {{"/api/tools/commit-meal-plan", refusal}},
         [&] { store->cards().commitAndEat(QStringLiteral("plan1"), plan); },
         "[card-action] commitAndEat commit error: "},
        {"commit and eat: the verify",
         {{"/api/tools/commit-meal-plan", R"({"planId":"p1","entryCount":1,"entryIds":["e1"]})"},
          {"/api/tools/verify-meal-entries", refusal}},
         [&] { store->cards().commitAndEat(QStringLiteral("plan2"), plan); },
         "[card-action] commitAndEat verify error: "},
    };
    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        // Makes sure the line found below was written by this road.
        log.clear();
        for (const auto& [route, body] : road.answers)
            backend.on("POST", route, FakeBackend::Response::json(200, body));
        road.act();
        QString line;
        // Waits for the log line and not for a record, because the line is the one result that all
        // these roads share.
        ASSERT_TRUE(waitUntil([&] {
            for (const QString& logged : log.texts("com.kolvane.app.ChatHistory")) {
                if (logged.startsWith(QLatin1String(road.line)))
                    line = logged;
            }
            return !line.isEmpty();
        }));
        // The token is replaced in place and the words around it stay, so the line is still useful
        // for finding the cause.
        EXPECT_TRUE(
            line.startsWith(QLatin1String(road.line) + QStringLiteral("Bearer <redacted> and")))
            << line.left(200).toStdString();
        EXPECT_FALSE(line.contains("sk-live") || line.contains("AKIA9"));
        // Far below the length of the error. The "more chars)" ending shows that the text was cut
        // and says so.
        EXPECT_LT(line.size(), 1200);
        EXPECT_TRUE(line.contains("more chars)"));
    }
}

// Saving a plan marks older plan cards for the same meals as discarded, but only those that pass
// several conditions.
TEST_F(ChatStreamingStoreCardActionsTest, CommitPlanRetiresTheSupersededPlans) {
    backend.on("POST", "/api/tools/commit-meal-plan",
               FakeBackend::Response::json(
                   200, R"({"planId":"p1","entryCount":2,"entryIds":["e1","e2"]})"));
    // old3 shares dinner with the new plan, but its own action is still running. old4 below
    // differs from it only in having failed.
    store->cards().setCardAction(CardActionRecord{"commitPlan", CardActionRecord::Status::pending,
                                                  QDateTime::currentDateTimeUtc(), std::nullopt},
                                 "old3");
    store->cards().setCardAction(CardActionRecord{"commitPlan", CardActionRecord::Status::failed,
                                                  QDateTime::currentDateTimeUtc(), std::nullopt},
                                 "old4");
    // Taken before the commit, because only the rise counts and not the absolute value.
    const qint64 tick = mutations.tick();
    ProposeMealPlanOutput plan;
    plan.meals = {plannedMeal(QStringLiteral("Lunch"), QStringLiteral("f1"), 120),
                  plannedMeal(QStringLiteral("dinner"), QStringLiteral("f2"), 200)};
    store->cards().commitPlan(QStringLiteral("plan1"), plan);
    ASSERT_TRUE(settled("plan1"));
    EXPECT_EQ(store->cards().records().value("plan1").status, CardActionRecord::Status::done);
    EXPECT_EQ(store->cards().records().value("plan1").resultId, QStringLiteral("p1"));

    const QJsonObject body = bodyOf("POST", "/api/tools/commit-meal-plan");
    // The plan is saved for the shown day, which the proposal itself does not name.
    EXPECT_EQ(body.value("planDate"), today);
    // Meal types are sent as they were spelled, "Lunch" and "dinner"; letter case is ignored only
    // when plans are compared.
    EXPECT_EQ(
        body.value("meals").toArray(),
        (QJsonArray{QJsonObject{{"foodId", "f1"}, {"mealType", "Lunch"}, {"amountG", 120}},
                    QJsonObject{{"foodId", "f2"}, {"mealType", "dinner"}, {"amountG", 200}}}));
    // A plain save does not claim that anything was eaten.
    EXPECT_FALSE(body.contains("verified"));
    expectChatRef(body.value("chatRef").toObject(), "plan1", "commitPlan");

    // Completed plan cards sharing a meal type, with no record or a failed
    // one, are retired (a committed plan's meals are read from its input);
    // the rest stay as they were.
    for (const char* id : {"old1", "old4", "eat1"}) {
        // old1 matches as "LUNCH" against "Lunch", old4 by dinner after its failed action, and
        // eat1 by the lunch in its input. The cache is checked too, so the retirement is stored
        // and not just shown.
        EXPECT_EQ(store->cards().records().value(id).type, QStringLiteral("discarded")) << id;
        EXPECT_EQ(store->cards().records().value(id).status, CardActionRecord::Status::done) << id;
        EXPECT_EQ(cache.loadCardActions().value(id).type, QStringLiteral("discarded")) << id;
    }
    // Breakfast is in neither meal of the new plan.
    EXPECT_FALSE(store->cards().records().contains("old2"));
    // Shares lunch but never reached its output, so it is not a completed card.
    EXPECT_FALSE(store->cards().records().contains("old5"));
    EXPECT_EQ(store->cards().records().value("old3").status, CardActionRecord::Status::pending);
    // Each retired card reports its own event, and the path "auto" sets it apart from a discard by
    // the user.
    EXPECT_EQ(events(), (QList<QStringList>{event("commitPlan", "done", "rest"),
                                            event("discarded", "done", "auto"),
                                            event("discarded", "done", "auto"),
                                            event("discarded", "done", "auto")}));
    // The route's own history refresh reloads the day: nothing more is asked.
    EXPECT_TRUE(completed.isEmpty());
    // Retiring a card this way leaves the reminder alone, whereas discardPlan() withdraws it.
    EXPECT_TRUE(notifications.removed.isEmpty());
    // One rise for the retired cards however many, one for the route's own
    // history refresh.
    ASSERT_TRUE(waitUntil([&] { return mutations.tick() >= tick + 2; }));
    // The wait above accepts any rise of two or more. This pause lets a surplus one show up before
    // the exact comparison.
    QTest::qWait(100);
    EXPECT_EQ(mutations.tick(), tick + 2);
}

// Eating ends the need for the day's reminder, which saving alone does not.
TEST_F(ChatStreamingStoreCardActionsTest, MarkEatenWithdrawsTheDaysReminder) {
    backend.on("POST", "/api/tools/verify-meal-entries",
               FakeBackend::Response::json(200, R"({"verifiedCount":2})"));
    store->cards().markEaten(QStringLiteral("eat1"), {QStringLiteral("e1"), QStringLiteral("e2")});
    ASSERT_TRUE(settled("eat1"));
    const CardActionRecord record = store->cards().records().value("eat1");
    EXPECT_EQ(record.type, QStringLiteral("markEaten"));
    EXPECT_EQ(record.status, CardActionRecord::Status::done);
    // The answer holds only a count, so there is no id to keep.
    EXPECT_FALSE(record.resultId.has_value());
    const QJsonObject body = bodyOf("POST", "/api/tools/verify-meal-entries");
    EXPECT_EQ(body.value("ids").toArray(), (QJsonArray{"e1", "e2"}));
    expectChatRef(body.value("chatRef").toObject(), "eat1", "markEaten");
    EXPECT_EQ(notifications.removed, QStringList{"reminder.openPlanNudge." + today});
    EXPECT_EQ(events(), (QList<QStringList>{event("markEaten", "done", "rest")}));
    // No completion is announced, just as after a saved plan.
    EXPECT_TRUE(completed.isEmpty());
    // Nothing else was retired by eating.
    EXPECT_EQ(store->cards().records().size(), 1);
}

// A discard needs no answer from the backend, so its record is done when the call returns. Only
// telling the backend about it happens later, and only for a signed-in user.
TEST_F(ChatStreamingStoreCardActionsTest, DiscardPlanIsDoneAtOnce) {
    for (const bool asGuest : {false, true}) {
        SCOPED_TRACE(asGuest ? "guest" : "signed in");
        guest = asGuest;
        analytics.captures.clear();
        notifications.removed.clear();
        // Each round takes its own card, so the second does not meet one that is already
        // discarded.
        const QString callId = asGuest ? QStringLiteral("old2") : QStringLiteral("old1");
        // The backend keeps the requests of earlier rounds, so both branches below compare with
        // this count.
        const std::size_t posts = requestsTo("POST", "/api/chat/record-tool-action").size();
        const qint64 tick = mutations.tick();
        store->cards().discardPlan(callId);
        const CardActionRecord record = store->cards().records().value(callId);
        EXPECT_EQ(record.type, QStringLiteral("discarded"));
        EXPECT_EQ(record.status, CardActionRecord::Status::done);
        // Read straight after the call: the tick rises by one without any wait.
        EXPECT_EQ(mutations.tick(), tick + 1);
        EXPECT_EQ(notifications.removed, QStringList{"reminder.openPlanNudge." + today});
        EXPECT_EQ(events(),
                  (QList<QStringList>{event("discarded", "done", asGuest ? "local" : "rest")}));
        if (asGuest) {
            // A missing request can only be shown by giving it time to appear.
            QTest::qWait(100);
            EXPECT_EQ(requestsTo("POST", "/api/chat/record-tool-action").size(), posts);
        } else {
            ASSERT_TRUE(waitUntil(
                [&] { return requestsTo("POST", "/api/chat/record-tool-action").size() > posts; }));
            expectChatRef(bodyOf("POST", "/api/chat/record-tool-action"), callId, "discarded");
        }
    }
    // A card whose action is still under way cannot be discarded.
    store->cards().setCardAction(CardActionRecord{"commitPlan", CardActionRecord::Status::pending,
                                                  QDateTime::currentDateTimeUtc(), std::nullopt},
                                 "old3");
    analytics.captures.clear();
    store->cards().discardPlan(QStringLiteral("old3"));
    // The pending commit keeps its record, and the refused discard reports nothing.
    EXPECT_EQ(store->cards().records().value("old3").type, QStringLiteral("commitPlan"));
    EXPECT_TRUE(analytics.captures.isEmpty());
}

// When the tool route cannot be used, the action becomes a sentence that is sent to the assistant
// as the user's message.
TEST_F(ChatStreamingStoreCardActionsTest, ActionsThatCannotUseTheRouteAskTheAssistant) {
    ProposeMealPlanOutput plan;
    plan.meals = {plannedMeal(QStringLiteral("lunch"), QStringLiteral("f1"), 100)};
    ProposeMealPlanOutput noFood;
    // The same meal without a food id, which the commit route would need.
    noFood.meals = {plannedMeal(QStringLiteral("lunch"), std::nullopt, 100)};
    struct Case {
        const char* name;
        // True for the first five cases. The last two run signed in and fall back because a food
        // id or the entry ids are missing.
        bool guest;
        std::function<void()> act;
        QString type;
        // Must match the sent text word for word.
        QString sentence;
    };
    const QList<Case> cases{
        {"guest keeps a memory", true,
         [&] {
             store->cards().keepMemory("mem1", {"chip", "pref", "oats", "chat", std::nullopt});
         },
         "keepMemory", "Keep this memory."},
        {"guest adds a food", true, [&] { store->cards().confirmFoodAdd("food1", {}, true); },
         "confirmFoodAdd", "Add it to catalog."},
        {"guest commits a plan", true, [&] { store->cards().commitPlan("plan1", plan); },
         "commitPlan", "Save this plan."},
        {"guest commits and eats", true, [&] { store->cards().commitAndEat("plan1", plan); },
         "commitAndEat", "Commit this plan and mark all of it as eaten."},
        {"guest marks eaten", true, [&] { store->cards().markEaten("eat1", {"e1"}); }, "markEaten",
         "Mark all of today's plan as eaten."},
        {"a meal without a food", false, [&] { store->cards().commitPlan("plan1", noFood); },
         "commitPlan", "Save this plan."},
        {"no entries to mark", false, [&] { store->cards().markEaten("eat1", {}); }, "markEaten",
         "Mark all of today's plan as eaten."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        guest = c.guest;
        analytics.captures.clear();
        const std::size_t posts = chatPosts();
        // Set before the action, since the action itself starts the turn that receives this
        // answer. The message id contains the case name and so differs in every round.
        answer(sse({start(QStringLiteral("A-") + QString::fromUtf8(c.name)), frame("finish")}));
        c.act();
        // The fallback is reported at once, before the assistant has answered.
        EXPECT_EQ(events(), (QList<QStringList>{event(c.type, "fallback", "fallback")}));
        ASSERT_TRUE(waitUntil([&] { return chatPosts() == posts + 1; }));
        // The turn has to be over before the next case sends a message of its own.
        ASSERT_TRUE(turnEnded());
        const QJsonArray sent = sentMessages();
        ASSERT_FALSE(sent.isEmpty());
        // Earlier rounds add to the same conversation, so the new sentence is looked for at its
        // end.
        const QJsonObject last = sent.last().toObject();
        EXPECT_EQ(last.value("role"), "user");
        EXPECT_EQ(last.value("parts").toArray(),
                  (QJsonArray{QJsonObject{{"type", "text"}, {"text", c.sentence}}}));
        // No card may look done on the strength of a sentence alone. Both this and the count of
        // tool requests cover all rounds so far, not just the current one.
        EXPECT_TRUE(store->cards().records().isEmpty());
        EXPECT_EQ(toolRequests(), 0u);
    }
    // A kept memory is remembered by its call id and not through a record, so this holds although
    // the records are empty.
    EXPECT_TRUE(store->cards().keptMemoryCallIds().contains("mem1"));
}

// "Commit and eat" on a plan that is already saved must not save it a second time; it goes
// straight to verifying the entries of the first save.
TEST_F(ChatStreamingStoreCardActionsTest, MarkAllAsEatenAfterASaveMarksTheSavedEntries) {
    backend.on("POST", "/api/tools/commit-meal-plan",
               FakeBackend::Response::json(
                   200, R"({"planId":"p1","entryCount":2,"entryIds":["e1","e2"]})"));
    backend.on("POST", "/api/tools/verify-meal-entries",
               FakeBackend::Response::json(200, R"({"verifiedCount":2})"));
    ProposeMealPlanOutput plan;
    plan.meals = {plannedMeal(QStringLiteral("Lunch"), QStringLiteral("f1"), 120),
                  plannedMeal(QStringLiteral("dinner"), QStringLiteral("f2"), 200)};
    store->cards().commitPlan(QStringLiteral("plan1"), plan);
    ASSERT_TRUE(settled("plan1"));
    // The second action depends on these ids, which the first one stored in the record.
    EXPECT_EQ(store->cards().records().value("plan1").entryIds, (QStringList{"e1", "e2"}));

    store->cards().commitAndEat(QStringLiteral("plan1"), plan);
    // The done record is replaced before the call returns, so the settled() below waits for the
    // new action and does not accept the old result.
    EXPECT_EQ(store->cards().records().value("plan1").status, CardActionRecord::Status::pending);
    ASSERT_TRUE(settled("plan1"));
    const CardActionRecord eaten = store->cards().records().value("plan1");
    EXPECT_EQ(eaten.type, QStringLiteral("commitAndEat"));
    EXPECT_EQ(eaten.status, CardActionRecord::Status::done);
    // The plan id of the save is carried over, since the verify answer does not contain one.
    EXPECT_EQ(eaten.resultId, QStringLiteral("p1"));
    EXPECT_EQ(bodyOf("POST", "/api/tools/verify-meal-entries").value("ids").toArray(),
              (QJsonArray{"e1", "e2"}));
    // Counted over the whole test, so the one commit is the one made by commitPlan().
    std::size_t commits = 0;
    for (const auto& request : backend.requests())
        commits += request.path == "/api/tools/commit-meal-plan";
    EXPECT_EQ(commits, 1u);
}

// A success answer that wrote or marked nothing ends the action failed: the
// card returns to what it offered before instead of saying "Saved" or
// "Marked as eaten" over nothing, and no other plan is retired for it.
TEST_F(ChatStreamingStoreCardActionsTest, AnActionThatChangedNothingEndsFailed) {
    ProposeMealPlanOutput plan;
    plan.meals = {plannedMeal(QStringLiteral("Lunch"), QStringLiteral("f1"), 120)};
    struct Case {
        const char* name;
        const char* commit; // the commit route's answer, if asked
        const char* verify; // the verify route's answer, if asked
        std::function<void(ChatCardActions&)> act;
        const char* type;
        // How many verify requests the action may send: 0 shows that a save without entries stops
        // before the second step.
        std::size_t verifies;
    };
    const QList<Case> cases{
        {"a save that wrote nothing", R"({"planId":"p1","entryCount":0,"entryIds":[]})", nullptr,
         [&](ChatCardActions& cards) { cards.commitPlan(QStringLiteral("plan1"), plan); },
         "commitPlan", 0},
        {"a save and eat that saved nothing", R"({"planId":"p1","entryCount":0,"entryIds":[]})",
         nullptr,
         [&](ChatCardActions& cards) { cards.commitAndEat(QStringLiteral("plan1"), plan); },
         "commitAndEat", 0},
        {"a save and eat whose verify marked nothing",
         R"({"planId":"p1","entryCount":1,"entryIds":["e1"]})", R"({"verifiedCount":0})",
         [&](ChatCardActions& cards) { cards.commitAndEat(QStringLiteral("plan1"), plan); },
         "commitAndEat", 1},
        {"a mark eaten that marked nothing", nullptr, R"({"verifiedCount":0})",
         [](ChatCardActions& cards) { cards.markEaten(QStringLiteral("eat1"), {"e1"}); },
         "markEaten", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the records of the case before. Otherwise plan1's record would still be there in
        // the last case and the size checked below would be 2, not 1. keys() returns a list of its
        // own, so records can be removed during the loop.
        for (const QString& id : store->cards().records().keys())
            store->cards().setCardAction(std::nullopt, id);
        // Requests add up over the cases, so only the difference belongs to this one.
        const std::size_t verifiesBefore =
            requestsTo("POST", "/api/tools/verify-meal-entries").size();
        analytics.captures.clear();
        if (c.commit)
            backend.on("POST", "/api/tools/commit-meal-plan",
                       FakeBackend::Response::json(200, c.commit));
        if (c.verify)
            backend.on("POST", "/api/tools/verify-meal-entries",
                       FakeBackend::Response::json(200, c.verify));
        c.act(store->cards());
        // Only the mark-eaten case acts on eat1; the others use plan1.
        const QString callId = QString::fromUtf8(c.type) == QStringLiteral("markEaten")
                                   ? QStringLiteral("eat1")
                                   : QStringLiteral("plan1");
        ASSERT_TRUE(settled(callId));
        const CardActionRecord record = store->cards().records().value(callId);
        EXPECT_EQ(record.type, QString::fromUtf8(c.type));
        // Failed although each answer was a 200 without an "error": zero entries or a
        // verifiedCount of 0 is enough.
        EXPECT_EQ(record.status, CardActionRecord::Status::failed);
        EXPECT_EQ(requestsTo("POST", "/api/tools/verify-meal-entries").size() - verifiesBefore,
                  c.verifies);
        // The single event also shows that no other card was discarded, which would have added an
        // "auto" one.
        EXPECT_EQ(events(), (QList<QStringList>{event(c.type, "failed", "rest")}));
        // Nothing retired, no reminder withdrawn.
        EXPECT_EQ(store->cards().records().size(), 1);
        EXPECT_TRUE(notifications.removed.isEmpty());
        // Asks for the state a card would show. A failed record is not a done action, so the plan
        // counts as neither saved nor eaten.
        const auto state = AssistantPartDispatch::proposedPlanState(
            AssistantPartDispatch::doneActionType(store->cards().records(), callId), {});
        EXPECT_FALSE(state.isSaved || state.isEaten);
    }
}
