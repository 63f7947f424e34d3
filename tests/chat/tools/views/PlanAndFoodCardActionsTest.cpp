/*
 * Runs the plan, USDA, log and added-food cards from a streamed tool call to the effect of a tap
 * and back to the card. streamTool() puts a turn into the store, toolPart() finds it, fieldsFor()
 * binds a row to it, and follow() gives the row fresh fields when the store signals a change. A
 * tap goes through the screen's bubbles, and what the store then records decides what a following
 * card shows. An endpoint's answer has to be registered before the tap that calls it.
 */
#include "chat/ChatScreenWorld.h"
#include "chat/tools/views/AssistantPartRow.h"
#include "chat/tools/views/ConfirmFoodAddCard.h"
#include "chat/tools/views/LogResultCard.h"
#include "chat/tools/views/LogResultEntryRow.h"
#include "chat/tools/views/LookupUsdaFoodCard.h"
#include "chat/tools/views/MealPlanCard.h"
#include "day/DayStateCache.h"
#include "day/DayStateStore.h"
#include "day/views/MarkEatenButton.h"
#include "ui/VisibilityChip.h"

#include <QAbstractButton>

#include <mutex>

// The plan, USDA and added-food cards in a row that follows the real chat
// store over the fake backend, as the message bubble hosts them: the buttons
// reach the store's card actions, and the cards follow the store's records.

namespace {

QJsonObject toolAvailable(const QString& callId, const QString& name, const QJsonObject& input) {
    return frame(QStringLiteral("tool-input-available"),
                 {{"toolCallId", callId}, {"toolName", name}, {"input", input}});
}
QJsonObject toolResult(const QString& callId, const QJsonObject& output) {
    return frame(QStringLiteral("tool-output-available"),
                 {{"toolCallId", callId}, {"output", output}});
}

QJsonObject macros(double kcal, double p, double c, double f) {
    return {{"kcal", kcal}, {"proteinG", p}, {"carbsG", c}, {"fatG", f}};
}

// The second meal has a hyphenated type, a unit other than grams and no macros, so one payload
// covers a plain item and a less regular one.
const QJsonObject planOutput{{"totals", macros(900, 60, 100, 20)},
                             {"targets", macros(2000, 140, 200, 70)},
                             {"meals", QJsonArray{QJsonObject{{"mealType", "breakfast"},
                                                              {"foodId", "food-oats"},
                                                              {"foodName", "Oats"},
                                                              {"quantity", 80},
                                                              {"unit", "g"},
                                                              {"amountG", 80},
                                                              {"macros", macros(300, 10, 54, 5)}},
                                                  QJsonObject{{"mealType", "pre-workout"},
                                                              {"foodId", "food-banana"},
                                                              {"foodName", "Banana"},
                                                              {"quantity", 1},
                                                              {"unit", "medium banana"},
                                                              {"amountG", 120}}}}};

class PlanAndFoodCardActionsTest : public ChatScreenWorld {
protected:
    // Member initialisers run first, so screen already exists here; the handler is in place before
    // a test body streams its first turn.
    PlanAndFoodCardActionsTest() {
        backend.on("GET", "/api/chat/day-state", [](const FakeBackend::Request&) {
            return FakeBackend::Response::json(200, "{}");
        });
    }

    // Streams one turn with the given tool call and its output.
    void streamTool(const QString& callId, const QString& name, const QJsonObject& input,
                    const QJsonObject& output) {
        // The reply is set up before send(), which triggers the request it answers. The message id
        // is built from the call id, so two turns in one test, p2 and p3, get A-p2 and A-p3 and
        // stay apart.
        answer(sse({start(QStringLiteral("A-") + callId), toolStart(callId, name),
                    toolAvailable(callId, name, input), toolResult(callId, output)}));
        store->send(QStringLiteral("go"), {});
        ASSERT_TRUE(turnEnded());
    }

    // Searches today's messages for the tool part with this call id and gives nullopt when there
    // is none. Tests dereference the result straight away, so streamTool() must have run with the
    // same id first.
    std::optional<UIMessage::Part> toolPart(const QString& callId) const {
        for (const UIMessage& message : day(today)) {
            for (const UIMessage::Part& part : message.parts) {
                if (const auto* tool = part.asTool(); tool && tool->callId == callId)
                    return part;
            }
        }
        return std::nullopt;
    }

    // The fields the message bubble gives a row, bound to the store.
    AssistantPartRow::Fields fieldsFor(const UIMessage::Part& part) {
        // Each call reads the store afresh: the records and the in-flight state are those of this
        // moment, which is why follow() calls it again on a change. The dayState and screen
        // pointers need the fixture to outlive the row; rows are locals of a test body, so it
        // does.
        AssistantPartRow::Fields fields;
        fields.part = part;
        fields.dayState = &dayState;
        fields.cardActions = store->cards().records();
        fields.inFlight = store->inFlight();
        // The screen's card actions, as its message bubbles hand them on.
        fields.cards.actions = &screen->bubbles();
        return fields;
    }

    void follow(AssistantPartRow& row, const QString& callId) {
        // The lambda outlives this call, so it holds callId by value, and it looks the part up
        // again since the stored message may have changed. The row can be held by reference
        // because it is also the connections' context object: Qt drops them when the row is
        // destroyed.
        const auto refresh = [this, &row, callId] {
            if (const auto part = toolPart(callId))
                row.setFields(fieldsFor(*part));
        };
        QObject::connect(&store->transcript(), &ChatTranscript::changed, &row, refresh);
        QObject::connect(&store->cards(), &ChatCardActions::recordsChanged, &row, refresh);
        QObject::connect(&store->cards(), &ChatCardActions::handledUsdaRecoveryCallIdsChanged, &row,
                         refresh);
    }

    // True once the call has a record that is no longer pending, whether it failed or is done. The
    // contains() check comes first because value() gives a default record for a missing id, whose
    // status says nothing of the call. After a failure the old record already counts as settled,
    // so a retry has to wait for done instead.
    bool settled(const QString& callId) {
        return waitUntil([&] {
            return store->cards().records().contains(callId) &&
                   store->cards().records().value(callId).status !=
                       CardActionRecord::Status::pending;
        });
    }

    std::unique_ptr<ChatScreenModel> screen = makeModel();
};

} // namespace

TEST_F(PlanAndFoodCardActionsTest, SaveReachesTheStoreAndTheCardFollowsItsRecord) {
    streamTool("p1", "proposeMealPlan", {}, planOutput);
    AssistantPartRow row(fieldsFor(*toolPart("p1")));
    follow(row, "p1");
    // The pointer is kept to show later that updates reach this same card and do not build a new
    // one.
    auto* card = qobject_cast<MealPlanCard*>(row.card());
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->display().sections[1].title, QStringLiteral("Pre-Workout"));

    // A failed save leaves the card proposed: the user may tap again.
    backend.on("POST", "/api/tools/commit-meal-plan",
               FakeBackend::Response::json(500, R"({"error":"down"})"));
    card->saveButton()->click();
    ASSERT_TRUE(settled("p1"));
    EXPECT_EQ(store->cards().records().value("p1").status, CardActionRecord::Status::failed);
    EXPECT_EQ(row.card(), card);
    EXPECT_FALSE(card->fields().isSaved);
    EXPECT_TRUE(card->saveButton()->isEnabled());

    backend.on("POST", "/api/tools/commit-meal-plan",
               FakeBackend::Response::json(
                   200, R"({"planId":"P1","entryCount":2,"entryIds":["e1","e2"]})"));
    card->saveButton()->click();
    // settled() could return at once here on the failed record of the first tap, hence the wait
    // for done.
    ASSERT_TRUE(waitUntil([&] {
        return store->cards().records().value("p1").status == CardActionRecord::Status::done;
    }));
    // One failed and one successful save; the count must still be two after the meal is marked
    // eaten.
    EXPECT_EQ(requestsTo("POST", "/api/tools/commit-meal-plan").size(), 2u);
    const QJsonArray meals = bodyOf("POST", "/api/tools/commit-meal-plan").value("meals").toArray();
    ASSERT_EQ(meals.size(), 2);
    // The request carries the payload's own key, not the title Pre-Workout shown on the card.
    EXPECT_EQ(meals[1].toObject().value("mealType"), QStringLiteral("pre-workout"));
    EXPECT_EQ(row.card(), card);
    EXPECT_TRUE(card->fields().isSaved);
    EXPECT_FALSE(card->fields().isEaten);
    EXPECT_FALSE(card->saveButton()->isEnabled());
    // The card is never shown in this test, so isVisible() would be false for its children;
    // isVisibleTo() asks whether the child would show along with the card.
    EXPECT_FALSE(card->discardButton()->isVisibleTo(card));
    // Saved, not eaten: "Mark all as eaten" stays and marks the saved
    // entries eaten, without saving the plan again, and never sticks sending.
    backend.on("POST", "/api/tools/verify-meal-entries",
               FakeBackend::Response::json(200, R"({"verifiedCount":2})"));
    ASSERT_TRUE(card->markEatenButton()->isEnabled());
    card->markEatenButton()->click();
    // The save already left p1 done, so the status alone would pass before the second action ran;
    // the type tells them apart.
    ASSERT_TRUE(waitUntil([&] {
        const CardActionRecord record = store->cards().records().value("p1");
        return record.type == QStringLiteral("commitAndEat") &&
               record.status == CardActionRecord::Status::done;
    }));
    EXPECT_EQ(requestsTo("POST", "/api/tools/commit-meal-plan").size(), 2u);
    // The ids come from the commit answer's entryIds, kept since the save.
    EXPECT_EQ(bodyOf("POST", "/api/tools/verify-meal-entries").value("ids").toArray(),
              (QJsonArray{"e1", "e2"}));
    EXPECT_TRUE(waitUntil(
        [&] { return card->markEatenButton()->phase() != MarkEatenButton::Phase::sending; }));
    EXPECT_TRUE(card->fields().isEaten);
}

TEST_F(PlanAndFoodCardActionsTest, SaveAndEatAndDiscard) {
    streamTool("p2", "proposeMealPlan", {}, planOutput);
    AssistantPartRow row(fieldsFor(*toolPart("p2")));
    follow(row, "p2");
    auto* card = qobject_cast<MealPlanCard*>(row.card());
    ASSERT_NE(card, nullptr);
    backend.on("POST", "/api/tools/commit-meal-plan",
               FakeBackend::Response::json(
                   200, R"({"planId":"P2","entryCount":2,"entryIds":["e1","e2"]})"));
    backend.on("POST", "/api/tools/verify-meal-entries",
               FakeBackend::Response::json(200, R"({"verifiedCount":2})"));
    // One tap runs two requests, the commit and then the verify with the entryIds the commit
    // returned, so both answers are registered first.
    card->markEatenButton()->click();
    EXPECT_EQ(card->markEatenButton()->phase(), MarkEatenButton::Phase::sending);
    ASSERT_TRUE(waitUntil([&] {
        return store->cards().records().value("p2").status == CardActionRecord::Status::done;
    }));
    EXPECT_EQ(store->cards().records().value("p2").type, QStringLiteral("commitAndEat"));
    EXPECT_EQ(bodyOf("POST", "/api/tools/verify-meal-entries").value("ids").toArray(),
              (QJsonArray{"e1", "e2"}));
    EXPECT_TRUE(card->fields().isEaten);
    EXPECT_EQ(card->markEatenButton()->phase(), MarkEatenButton::Phase::eaten);

    // Another proposal is discarded at once.
    streamTool("p3", "proposeMealPlan", {}, planOutput);
    AssistantPartRow other(fieldsFor(*toolPart("p3")));
    follow(other, "p3");
    auto* discarded = qobject_cast<MealPlanCard*>(other.card());
    ASSERT_NE(discarded, nullptr);
    discarded->discardButton()->click();
    EXPECT_TRUE(discarded->fields().isDiscarded);
    EXPECT_FALSE(discarded->display().showsActionArea);
}

TEST_F(PlanAndFoodCardActionsTest, AUsdaWayForwardJoinsTheDraftOnce) {
    streamTool(
        "u1", "lookupUsdaFood", {{"query", "dumplings"}},
        {{"candidates", QJsonArray{}},
         {"recoveryOptions", QJsonArray{"estimate_macros", "scan_label", "enter_manually"}}});
    AssistantPartRow row(fieldsFor(*toolPart("u1")));
    follow(row, "u1");
    auto* card = qobject_cast<LookupUsdaFoodCard*>(row.card());
    ASSERT_NE(card, nullptr);
    ASSERT_EQ(card->recoveryButtons().size(), 3);
    // What the user typed stays; the prompt follows it, not sent.
    screen->composer().setDraft(QStringLiteral("Two of them,  "));
    card->recoveryButtons()[2]->click();
    // The draft's two trailing spaces become one before the prompt, the query dumplings is filled
    // in, and the text ends in a space with the sentence still open.
    const QString joined =
        QStringLiteral("Two of them, Add dumplings from the label. Per 100g it has ");
    EXPECT_EQ(screen->composer().draft(), joined);
    EXPECT_TRUE(screen->composer().inputFocused());
    EXPECT_TRUE(store->cards().handledUsdaRecoveryCallIds().contains("u1"));
    EXPECT_EQ(row.card(), card);
    EXPECT_TRUE(card->fields().isRecoveryHandled);
    // The call is handled by now, so another option must leave the draft as it is.
    card->recoveryButtons()[0]->click();
    EXPECT_EQ(screen->composer().draft(), joined);
    // A way forward posts nothing.
    EXPECT_TRUE(requestsTo("POST", "/api/chat/record-tool-action").empty());
}

TEST_F(PlanAndFoodCardActionsTest, ALoggedEntrysTapOpensTheScreensAmountEditor) {
    const QJsonObject logged{
        {"createdCount", 1},
        {"entries", QJsonArray{QJsonObject{{"id", "e1"},
                                           {"foodName", "Rice"},
                                           {"mealType", "Dinner"},
                                           {"amountG", 150.5},
                                           {"verified", true},
                                           {"macros", macros(196, 4, 42, 0.5)}}}}};
    streamTool("l1", "addMealEntries", {}, logged);
    AssistantPartRow row(fieldsFor(*toolPart("l1")));
    auto* card = qobject_cast<LogResultCard*>(row.card());
    ASSERT_NE(card, nullptr);
    ASSERT_EQ(card->rows().size(), 1);
    // 150.5 grams reach the editor as 151, since the context holds whole grams. The row needs no
    // follow(), as the check is on the screen and not on the card.
    card->rows()[0]->click();
    EXPECT_EQ(screen->bubbles().amountEdit(),
              (AmountEditContext{"e1", "Rice", 151, QStringLiteral("Dinner"), true}));
}

TEST_F(PlanAndFoodCardActionsTest, TheAddedFoodsVisibilityGoesThroughTheStore) {
    const QJsonObject input{
        {"name", "Yogurt"}, {"proteinG", 10}, {"carbsG", 4}, {"fatG", 5}, {"calories", 96.5}};
    // The food's id comes from the tool's output; the input has only a name and figures and could
    // not tell the store which food to update.
    streamTool("f1", "confirmFoodAdd", input, {{"id", "food-9"}, {"name", "Yogurt"}});
    AssistantPartRow row(fieldsFor(*toolPart("f1")));
    follow(row, "f1");
    auto* card = qobject_cast<ConfirmFoodAddCard*>(row.card());
    ASSERT_NE(card, nullptr);
    ASSERT_TRUE(card->chip()->isVisibleTo(card));
    EXPECT_FALSE(card->model()->isPublic());

    backend.on("POST", "/api/tools/update-food",
               FakeBackend::Response::json(500, R"({"error":"down"})"));
    // The chip flips at once, before the answer; a failure flips it back and leaves nothing in the
    // cache.
    card->chip()->click();
    EXPECT_TRUE(card->model()->isPublic());
    ASSERT_TRUE(waitUntil([&] { return !card->model()->visibilityBusy(); }));
    EXPECT_FALSE(card->model()->isPublic()); // taken back
    EXPECT_FALSE(cache.foodVisibility("food-9"));

    backend.on("POST", "/api/tools/update-food",
               FakeBackend::Response::json(200, R"({"ok":true,"updatedFood":{"id":"food-9"}})"));
    card->chip()->click();
    ASSERT_TRUE(waitUntil([&] { return !card->model()->visibilityBusy(); }));
    EXPECT_TRUE(card->model()->isPublic());
    // Only the confirmed change is remembered: the cache had no value after the failure and holds
    // true now.
    EXPECT_EQ(cache.foodVisibility("food-9"), true);
    const QJsonObject body = bodyOf("POST", "/api/tools/update-food");
    EXPECT_EQ(body.value("id"), QStringLiteral("food-9"));

    // A new card for the same food starts from what this device remembers;
    // a guest sees no chip.
    AssistantPartRow again(fieldsFor(*toolPart("f1")));
    EXPECT_TRUE(qobject_cast<ConfirmFoodAddCard*>(again.card())->model()->isPublic());
    auto guest = fieldsFor(*toolPart("f1"));
    // The probe is set after the fields were gathered, and the row still comes out as a guest's,
    // so the probe is asked while the row builds its card.
    store->cards().setGuestSessionProbe([] { return true; });
    AssistantPartRow guestRow(guest);
    auto* guestCard = qobject_cast<ConfirmFoodAddCard*>(guestRow.card());
    ASSERT_NE(guestCard, nullptr);
    EXPECT_FALSE(guestCard->chip()->isVisibleTo(guestCard));
    EXPECT_FALSE(guestCard->fields().onUpdateVisibility);
}
