#include "chat/tools/views/ChatToolCardCallbacks.h"

#include "chat/ChatScreenWorld.h"

// The chat screen's card callbacks reach the screen and its store.

namespace {
class ChatToolCardCallbacksTest : public ChatScreenWorld {};
} // namespace

TEST_F(ChatToolCardCallbacksTest, WaysForwardEntriesPlansAndVisibility) {
    auto screen = makeModel();
    ToolCardContext cards = chatToolCardCallbacks(*screen);

    // A USDA way forward fills the composer without sending, once handled.
    cards.onUsdaRecovery("u1", QStringLiteral("Estimate the macros for dumplings."));
    EXPECT_EQ(screen->composer().draft(), QStringLiteral("Estimate the macros for dumplings."));
    EXPECT_TRUE(store->cards().handledUsdaRecoveryCallIds().contains("u1"));
    EXPECT_EQ(chatPosts(), 0u);
    EXPECT_TRUE(chatToolCardCallbacks(*screen).handledUsdaRecoveryCallIds.contains("u1"));

    const AmountEditContext rice{"e1", "Rice", 151, QStringLiteral("Dinner"), true};
    cards.onEntryTap(rice);
    EXPECT_EQ(screen->bubbles().amountEdit(), rice);

    cards.onDiscardPlan("p1");
    EXPECT_EQ(store->cards().records().value("p1").type, QStringLiteral("discarded"));

    backend.on("POST", "/api/tools/update-food",
               FakeBackend::Response::json(200, R"({"ok":true,"updatedFood":{"id":"f1"}})"));
    bool accepted = false;
    bool done = false;
    // The coroutine's lambda lives as long as the wait.
    const auto run = [&]() -> QCoro::Task<> {
        QCoro::Task<bool> update = cards.onUpdateFoodVisibility(QStringLiteral("f1"), true);
        accepted = co_await std::move(update);
        done = true;
    };
    QCoro::Task<> task = run();
    ASSERT_TRUE(waitUntil([&] { return done; }));
    EXPECT_TRUE(accepted);
    EXPECT_EQ(cache.foodVisibility("f1"), true);

    // A screen that is gone is left alone.
    screen.reset();
    cards.onUsdaRecovery("u2", QStringLiteral("x"));
    cards.onEntryTap(rice);
    EXPECT_FALSE(store->cards().handledUsdaRecoveryCallIds().contains("u2"));
}
