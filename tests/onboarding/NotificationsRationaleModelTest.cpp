/*
 * Drives the reminders question through both of its choices, over a permission centre that answers
 * after a short wait. Turning reminders on asks once, records one haptic and reaches the finish
 * callback whether the user grants or refuses; a grant also runs the reconcile callback. The
 * callbacks count into local variables, and each scenario clears the recorded haptics before it
 * acts, so the final counts belong to that scenario alone.
 */
#include "onboarding/NotificationsRationaleModel.h"

#include "platform/Haptics.h"
#include "reminders/NotificationAuthorizationStore.h"
#include "support/Await.h"
#include "support/QtPrinters.h"

#include <QTest>
#include <QTimer>
#include <qcoro/qcorotimer.h>

#include <gtest/gtest.h>

namespace {

// A centre whose permission question the test answers.
class AnsweringCenter : public UserNotificationCenter {
public:
    NotificationAuthorizationStatus authorizationStatus() const override { return status; }
    // Suspends for 5 ms before answering, which keeps the request in flight after turnOnReminders
    // returns. An immediate answer would leave no moment for the second tap and for notNow to
    // arrive in between.
    QCoro::Task<bool> requestAuthorization() override {
        ++asked;
        QTimer wait;
        wait.start(5);
        co_await wait;
        status = allow ? NotificationAuthorizationStatus::authorized
                       : NotificationAuthorizationStatus::denied;
        co_return allow;
    }
    QCoro::Task<> add(UserNotificationRequest) override { co_return; }
    void removePendingNotificationRequests(const QStringList&) override {}

    bool allow = true;
    int asked = 0;
    NotificationAuthorizationStatus status = NotificationAuthorizationStatus::notDetermined;
};

TEST(NotificationsRationaleModelTest, BothChoicesFinishAndOnlyAGrantSchedulesReminders) {
    struct Case {
        const char* name;
        bool allow;
        int reconciles;
        QString haptic;
    };
    const Case cases[] = {
        {"granted", true, 1, QStringLiteral("notification.success")},
        {"refused", false, 0, QStringLiteral("notification.warning")},
    };
    for (const Case& entry : cases) {
        AnsweringCenter center;
        center.allow = entry.allow;
        NotificationAuthorizationStore authorization(center);
        int reconciles = 0;
        int finished = 0;
        NotificationsRationaleModel model(
            authorization,
            [&]() -> QCoro::Task<> {
                ++reconciles;
                co_return;
            },
            [&] { ++finished; });
        Haptics::clearRecorded();
        model.turnOnReminders();
        model.turnOnReminders(); // a second quick tap
        EXPECT_TRUE(model.requestInFlight());
        model.notNow(); // disabled while the request runs
        ASSERT_TRUE(waitUntil([&] { return finished > 0; })) << entry.name;
        // The first finish has already been counted here. The further 20 ms give a second request
        // or a second finish time to show up in the exact counts below.
        QTest::qWait(20);
        EXPECT_EQ(center.asked, 1) << entry.name;
        EXPECT_EQ(finished, 1) << entry.name;
        EXPECT_EQ(reconciles, entry.reconciles) << entry.name;
        EXPECT_EQ(Haptics::recorded(), QStringList{entry.haptic}) << entry.name;
    }

    AnsweringCenter center;
    NotificationAuthorizationStore authorization(center);
    int finished = 0;
    // No reconcile callback is given, since declining schedules nothing. notNow finishes before it
    // returns, so this part needs no waiting.
    NotificationsRationaleModel model(authorization, {}, [&] { ++finished; });
    Haptics::clearRecorded();
    model.notNow();
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(center.asked, 0);
    EXPECT_EQ(Haptics::recorded(), QStringList{QStringLiteral("impact.medium")});
}

} // namespace
