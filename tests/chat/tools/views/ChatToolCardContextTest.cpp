#include "chat/tools/views/ChatToolCardContext.h"

#include "chat/ChatScreenWorld.h"

// The chat screen's card actions reach the screen and its store.

namespace {
class ChatToolCardContextTest : public ChatScreenWorld {};
} // namespace

TEST_F(ChatToolCardContextTest, WaysForwardEntriesPlansAndVisibility) {
    auto screen = makeModel();
    ToolCardContext cards = chatToolCardContext(*screen);
    CardActions* actions = cards.actions.get();
    ASSERT_NE(actions, nullptr);

    // A USDA way forward fills the composer without sending, once handled.
    actions->takeUsdaWayForward("u1", QStringLiteral("Estimate the macros for dumplings."));
    EXPECT_EQ(screen->composer().draft(), QStringLiteral("Estimate the macros for dumplings."));
    EXPECT_TRUE(store->cards().handledUsdaRecoveryCallIds().contains("u1"));
    EXPECT_EQ(chatPosts(), 0u);
    EXPECT_TRUE(actions->handledUsdaRecoveryCallIds().contains("u1"));

    const AmountEditContext rice{"e1", "Rice", 151, QStringLiteral("Dinner"), true};
    actions->openEntry(rice);
    EXPECT_EQ(screen->bubbles().amountEdit(), rice);

    actions->discardPlan("p1");
    EXPECT_EQ(store->cards().records().value("p1").type, QStringLiteral("discarded"));

    backend.on("POST", "/api/tools/update-food",
               FakeBackend::Response::json(200, R"({"ok":true,"updatedFood":{"id":"f1"}})"));
    bool accepted = false;
    bool done = false;
    // The coroutine's lambda lives as long as the wait.
    const auto run = [&]() -> QCoro::Task<> {
        QCoro::Task<bool> update = actions->updateFoodVisibility(QStringLiteral("f1"), true);
        accepted = co_await std::move(update);
        done = true;
    };
    QCoro::Task<> task = run();
    ASSERT_TRUE(waitUntil([&] { return done; }));
    EXPECT_TRUE(accepted);
    EXPECT_EQ(cache.foodVisibility("f1"), true);

    EXPECT_EQ(actions->foodVisibility("f1"), true);
    EXPECT_FALSE(actions->isGuestSession());

    // A screen that is gone is left alone: its cards hold no actions.
    screen.reset();
    EXPECT_FALSE(cards.actions);
    EXPECT_EQ(cards.actions.get(), nullptr);
}
