/*
 * Turns literal tool outputs into models, display data and live card widgets, and checks each
 * stage. A JSON text becomes a completed tool part; the reader gives a model or nothing, and the
 * dispatcher picks a card or a caption pill from that. The widget tests then send clicks through
 * the card into the store of a chat screen that talks to a fake backend. In them a card shows a
 * store change once the test has called the registry entry's update with a newly built context, so
 * the order is click, fresh context, update, check.
 */
#include "chat/ChatScreenWorld.h"
#include "chat/tools/AssistantPartDispatch.h"
#include "chat/tools/ConfirmMemoryOutput.h"
#include "chat/tools/ProposeMemoryOutput.h"
#include "chat/tools/views/CardButton.h"
#include "chat/tools/views/MemoryConfirmCard.h"
#include "chat/tools/views/MemoryProposeCard.h"
#include "chat/tools/views/ToolCardRegistry.h"
#include "chat/tools/views/ToolCardText.h"
#include "platform/Haptics.h"
#include "support/Snapshot.h"

#include <QJsonDocument>
#include <QTest>

#include <gtest/gtest.h>

// The memory tools' results, how the chat decides between card and pill,
// and the two cards driven by the real chat store.

namespace {

JSONValue json(const char* text) {
    return JSONValue::fromJson(JsonReader::parse(QByteArray(text)));
}

UIMessage::ToolPart part(const QString& name, const char* output,
                         const QString& callId = QStringLiteral("call-1")) {
    return {callId, name, UIMessage::ToolState::complete(), std::nullopt, json(output)};
}

} // namespace

TEST(MemoryToolOutputTest, EachModelNeedsItsTextKeyAndFailsOnAnyOtherType) {
    struct Case {
        const char* output;
        std::optional<ProposeMemoryOutput> model;
    };
    // chipText must be a non-empty string, but it is not trimmed: a single space still gives a
    // model. An absent or null kind reads as empty text, while a confidence of the wrong type,
    // such as 0.9, fails the whole model rather than just that field. Unknown keys such as x are
    // passed over.
    const Case proposals[] = {
        {R"({"chipText":"Likes oats"})",
         ProposeMemoryOutput{"Likes oats", "", "", "", std::nullopt}},
        {R"({"chipText":" ","kind":"fact","value":"v","source":"chat","confidence":"high","x":1})",
         ProposeMemoryOutput{" ", "fact", "v", "chat", QStringLiteral("high")}},
        {R"({"chipText":"","kind":"fact"})", std::nullopt},
        {R"({"kind":"fact"})", std::nullopt},
        {R"({"chipText":null})", std::nullopt},
        {R"({"chipText":"a","kind":null})", ProposeMemoryOutput{"a", "", "", "", std::nullopt}},
        {R"({"chipText":"a","confidence":0.9})", std::nullopt},
        {R"({"chipText":3})", std::nullopt},
        {R"(["chipText"])", std::nullopt},
        {R"("chipText")", std::nullopt},
    };
    for (const Case& c : proposals) {
        SCOPED_TRACE(c.output);
        EXPECT_EQ(ProposeMemoryOutput::fromToolOutput(json(c.output)), c.model);
    }
    // Confidence counts: absent in one, present in the other differs.
    EXPECT_NE((ProposeMemoryOutput{"a", "", "", "", std::nullopt}),
              (ProposeMemoryOutput{"a", "", "", "", QStringLiteral("")}));

    // An empty memoryId here means that no model is expected; value and persisted are then filler
    // that the loop does not compare.
    struct Confirm {
        const char* output;
        std::optional<QString> memoryId;
        QString value;
        bool persisted;
    };
    // An absent value reads as empty text and an absent persisted as true, so the id alone is
    // enough for a model. A persisted of "yes" is not a boolean and fails the whole model.
    const Confirm confirmations[] = {
        {R"({"memoryId":"m1"})", "m1", "", true},
        {R"({"memoryId":"m1","value":"Oats","persisted":false})", "m1", "Oats", false},
        {R"({"memoryId":null,"value":"Oats"})", std::nullopt, "", true},
        {R"({"memoryId":""})", std::nullopt, "", true},
        {R"({"memoryId":"m1","persisted":"yes"})", std::nullopt, "", true},
        {R"([1])", std::nullopt, "", true},
    };
    for (const Confirm& c : confirmations) {
        SCOPED_TRACE(c.output);
        const auto model = ConfirmMemoryOutput::fromToolOutput(json(c.output));
        // Must stop the test on a mismatch, because the lines below dereference both optionals.
        ASSERT_EQ(model.has_value(), c.memoryId.has_value());
        if (!model)
            continue;
        EXPECT_EQ(model->memoryId, *c.memoryId);
        EXPECT_EQ(model->value, c.value);
        EXPECT_EQ(model->persisted, c.persisted);
    }
}

TEST(MemoryToolOutputTest, AResultThatDoesNotReadShowsTheMemoryPillEitherWay) {
    using namespace AssistantPartDispatch;
    const auto hasCard = [](const QString& name) { return ToolCardRegistry::entry(name); };
    const struct {
        const char* tool;
        const char* output;
        ToolView view;
    } cases[] = {
        {"proposeMemory", R"({"chipText":"Likes oats"})", ToolView::card},
        {"proposeMemory", R"({"kind":"fact"})", ToolView::captionPill},
        {"confirmMemory", R"({"memoryId":"m1"})", ToolView::card},
        {"confirmMemory", R"({"value":"x"})", ToolView::captionPill},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.tool) + " " + c.output);
        const ToolDecision decision = decide(part(QString::fromUtf8(c.tool), c.output), hasCard);
        EXPECT_EQ(decision.view, c.view);
        if (c.view == ToolView::captionPill) {
            EXPECT_EQ(decision.text, QStringLiteral("Couldn't render memory."));
        }
    }
}

TEST(MemoryProposeCardTest, KeptWinsAndEachDecisionHasItsLineAndLabel) {
    using D = MemoryChipDecision;
    EXPECT_EQ(MemoryProposeCard::decide(true, true), D::kept);
    EXPECT_EQ(MemoryProposeCard::decide(false, true), D::dismissed);
    EXPECT_EQ(MemoryProposeCard::decide(false, false), D::undecided);
    const struct {
        D decision;
        bool buttons;
        const char* outcome;
        const char* label;
    } cases[] = {
        {D::undecided, true, "", "Likes oats.. Keep or dismiss."},
        {D::kept, false, "Saved. The app will use this going forward.", "Likes oats.. Saved."},
        {D::dismissed, false, "Dismissed. Nothing saved.", "Likes oats.. Dismissed."},
    };
    // The label is the chip text as it stands, then ". " and the state, so "Likes oats." with its
    // own full stop gives "Likes oats.. Saved." The outcome line is empty in the one case that
    // offers buttons.
    for (const auto& c : cases) {
        const auto d = MemoryProposeCard::derive({"Likes oats.", c.decision, false});
        EXPECT_EQ(d.showsButtons, c.buttons);
        EXPECT_EQ(d.outcome, QString::fromUtf8(c.outcome));
        EXPECT_EQ(d.accessibilityText, QString::fromUtf8(c.label));
    }
    // With an empty value the visible line is just "Saved.", while the label still puts the value
    // between the word and the full stop, giving "Saved .".
    const auto saved = MemoryConfirmCard::derive({"", false, false});
    EXPECT_EQ(saved.text, QStringLiteral("Saved."));
    EXPECT_EQ(saved.accessibilityText, QStringLiteral("Saved ."));
    const auto undone = MemoryConfirmCard::derive({"Oats", true, false});
    EXPECT_EQ(undone.text, QStringLiteral("Removed. The app will forget this."));
    EXPECT_FALSE(undone.showsUndo);
    EXPECT_EQ(undone.accessibilityText, QStringLiteral("Removed Oats."));
}

class MemoryCardsTest : public ChatScreenWorld {
protected:
    // Gives bodies in the order the backend lists its requests. A body that is not a JSON object
    // still adds an empty object, so the size is the number of requests to that path.
    std::vector<QJsonObject> bodiesTo(const std::string& path) const {
        std::vector<QJsonObject> bodies;
        for (const auto& request : backend.requests()) {
            if (request.path == path)
                bodies.push_back(QJsonDocument::fromJson(request.bodyBytes()).object());
        }
        return bodies;
    }
    // The card context the chat hands a row, read from the store now.
    ToolCardContext context(const QString& callId) {
        ToolCardContext cards;
        cards.callId = callId;
        cards.inFlight = store->inFlight();
        cards.keptMemoryCallIds = store->cards().keptMemoryCallIds();
        cards.dismissedMemoryCallIds = store->cards().dismissedMemoryCallIds();
        cards.undoneMemoryCallIds = store->cards().undoneMemoryCallIds();
        // This is an address inside screen, so the card must go first; the tests hold it in a
        // local pointer that is destroyed before the fixture.
        cards.actions = &screen->bubbles();
        return cards;
    }

    std::unique_ptr<ChatScreenModel> screen = makeModel();
};

TEST_F(MemoryCardsTest, KeepShowsSavedAtOnceAndAFailedSaveBringsBothButtonsBack) {
    backend.on("POST", "/api/tools/confirm-memory",
               FakeBackend::Response::json(500, R"({"error":"boom"})"));
    const auto proposal = part(QStringLiteral("proposeMemory"),
                               R"({"chipText":"You're vegetarian","kind":"food preference",)"
                               R"("value":"Vegetarian","source":"chat"})");
    const ToolCardRegistry::Entry* entry = ToolCardRegistry::entry(QStringLiteral("proposeMemory"));
    ASSERT_NE(entry, nullptr);
    std::unique_ptr<QWidget> widget(entry->make(proposal, context("call-1")));
    auto* card = qobject_cast<MemoryProposeCard*>(widget.get());
    ASSERT_NE(card, nullptr);
    // The card needs a size and must be shown: isVisible on its buttons is false while the parent
    // is hidden, whatever their own state.
    card->resize(360, card->sizeHint().height());
    card->show();
    Haptics::clearRecorded();
    QTest::mouseClick(card->keepButton(), Qt::LeftButton);
    EXPECT_EQ(Haptics::recorded(), QStringList{QStringLiteral("impact.light")});
    // The test has not waited since the click, so this update sees the kept mark set before the
    // 500 answer is handled.
    ASSERT_TRUE(entry->update(card, proposal, context("call-1")));
    EXPECT_EQ(card->fields().decision, MemoryChipDecision::kept);
    EXPECT_TRUE(card->outcomeLine()->isVisible());

    ASSERT_TRUE(waitUntil([&] { return !store->cards().keptMemoryCallIds().contains("call-1"); }));
    // The store has dropped the id, but the card is told through this update; with the id in
    // neither set it is undecided again.
    entry->update(card, proposal, context("call-1"));
    EXPECT_EQ(card->fields().decision, MemoryChipDecision::undecided);
    EXPECT_TRUE(card->keepButton()->isVisible());
    EXPECT_TRUE(card->dismissButton()->isVisible());
    const auto bodies = bodiesTo("/api/tools/confirm-memory");
    ASSERT_EQ(bodies.size(), 1u);
    const QJsonObject& body = bodies[0];
    EXPECT_EQ(body.value("value"), QStringLiteral("Vegetarian"));
    EXPECT_EQ(body.value("memoryAccepted"), true);
    // The proposal had no confidence, so the key is left out rather than sent as null or empty.
    EXPECT_FALSE(body.contains("confidence"));

    // Dismiss: no request, and kept would still win.
    QTest::mouseClick(card->dismissButton(), Qt::LeftButton);
    entry->update(card, proposal, context("call-1"));
    EXPECT_EQ(card->fields().decision, MemoryChipDecision::dismissed);
    EXPECT_EQ(bodiesTo("/api/tools/confirm-memory").size(), 1u);
}

TEST_F(MemoryCardsTest, UndoForgetsTheMemoryOnceAndTheCardSaysSo) {
    backend.on("POST", "/api/tools/forget-memory",
               FakeBackend::Response::json(200, R"({"ok":true,"revoked":true})"));
    const auto saved = part(QStringLiteral("confirmMemory"),
                            R"({"memoryId":"m7","value":"Trains in the mornings"})");
    const ToolCardRegistry::Entry* entry = ToolCardRegistry::entry(QStringLiteral("confirmMemory"));
    std::unique_ptr<QWidget> widget(entry->make(saved, context("call-2")));
    auto* card = qobject_cast<MemoryConfirmCard*>(widget.get());
    ASSERT_NE(card, nullptr);
    card->show();
    // While a turn runs the button does nothing.
    ToolCardContext busy = context("call-2");
    // Set on this one context alone; the store itself stays idle, so the next context() enables
    // the button again.
    busy.inFlight = true;
    entry->update(card, saved, busy);
    EXPECT_FALSE(card->undoButton()->isEnabled());
    entry->update(card, saved, context("call-2"));
    // The click comes after the idle update because a disabled button takes no clicks.
    QTest::mouseClick(card->undoButton(), Qt::LeftButton);
    entry->update(card, saved, context("call-2"));
    EXPECT_TRUE(card->fields().isUndone);
    EXPECT_FALSE(card->undoButton()->isVisible());
    ASSERT_TRUE(waitUntil([&] { return bodiesTo("/api/tools/forget-memory").size() == 1; }));
    EXPECT_EQ(bodiesTo("/api/tools/forget-memory")[0], (QJsonObject{{"id", "m7"}}));
    // A second undo of the same call sends nothing.
    store->cards().undoMemory(QStringLiteral("call-2"), QStringLiteral("m7"));
    // An absent request gives nothing to wait for, so the test lets a short time pass in which a
    // stray one could arrive.
    QTest::qWait(50);
    EXPECT_EQ(bodiesTo("/api/tools/forget-memory").size(), 1u);
}

TEST(MemoryCardsSnapshotTest, EachCardInItsStates) {
    using D = MemoryChipDecision;
    for (const D decision : {D::undecided, D::kept, D::dismissed}) {
        // The snapshot name carries the enum's number, so reordering MemoryChipDecision would pair
        // images with other states. renderBoth gets a factory and not a finished card.
        renderBoth(QStringLiteral("MemoryProposeCard-%1").arg(int(decision)), [decision] {
            return new MemoryProposeCard(
                {QStringLiteral("You're vegetarian, and you'd rather skip fish too"), decision,
                 false});
        });
    }
    for (const bool undone : {false, true}) {
        renderBoth(QStringLiteral("MemoryConfirmCard-%1").arg(undone), [undone] {
            return new MemoryConfirmCard(
                {QStringLiteral("Trains in the mornings before work, most days of the week"),
                 undone, false});
        });
    }
}
