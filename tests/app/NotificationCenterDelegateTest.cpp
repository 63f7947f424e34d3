/*
 * Checks how a tapped notification's identifier becomes draft text for the chat, and where that
 * draft goes. The first test runs the pure lookup over a table. The second drives one delegate
 * through a sequence in which each tap builds on the state the earlier ones left, so its steps
 * can't be reordered.
 */
#include "app/NotificationCenterDelegate.h"

#include "support/LogCapture.h"

#include <gtest/gtest.h>

TEST(NotificationCenterDelegateTest, AReminderIdentifierBecomesItsDraft) {
    struct Case {
        const char* identifier;
        std::optional<QString> draft;
    };
    const QList<Case> cases{
        {"reminder.breakfast.d0", "Log my breakfast"},
        {"reminder.dinnerPlan.d0", "Plan my dinner"}, // ".d" twice: split at the last
        {"reminder.morningWeight.d5", "Log my weight"},
        {"reminder.lunch.dX", "Log my lunch"}, // what follows ".d" is not read
        {"reminder.openPlanNudge.2025-03-10", std::nullopt},
        {"reminder.lunch", std::nullopt},
        {"reminder.supper.d1", std::nullopt},
        {"chat.turnFinished.M1", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NotificationCenterDelegate::draftText(c.identifier), c.draft) << c.identifier;
}

TEST(NotificationCenterDelegateTest, TapsWaitForTheRouteAndTheCompletionAlwaysRuns) {
    NotificationCenterDelegate delegate;
    int completions = 0;
    const auto done = [&] { ++completions; };
    LogCapture logs;

    delegate.handleTap("reminder.lunch.d2", done);
    delegate.handleTap("reminder.dinnerPlan.d0", done);
    EXPECT_EQ(delegate.pendingDraft(), QStringLiteral("Plan my dinner"));

    // An identifier without a draft is logged and leaves the waiting draft alone.
    delegate.handleTap("reminder.openPlanNudge.2025-03-10", done);
    EXPECT_EQ(delegate.pendingDraft(), QStringLiteral("Plan my dinner"));
    EXPECT_EQ(logs.texts("com.kolvane.app.Notifications"),
              QStringList{"ignored notification tap with id=reminder.openPlanNudge.2025-03-10"});

    QStringList routed;
    // Setting the route does not send it the waiting "Plan my dinner": only the tap that follows
    // reaches the list.
    delegate.setOnTap([&](const QString& draft) { routed << draft; });
    delegate.handleTap("reminder.breakfast.d0", done);
    EXPECT_EQ(routed, QStringList{"Log my breakfast"});
    // Four taps, four completions, the ignored one included.
    EXPECT_EQ(completions, 4);
}
