/*
 * Checks how the authorization store handles the system's permission prompt, with a fake
 * notification centre in place of the real one. The store keeps its own copy of the centre's
 * status, so the tests change the centre first and then look for the change in the store, in its
 * signal and in the log.
 */
#include "ReminderWorld.h"
#include "support/LogCapture.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace reminders_test;

TEST(NotificationAuthorizationStoreTest, ARequestReadsTheStatusAgainAndLogsTheAnswer) {
    struct Case {
        bool answer;
        NotificationAuthorizationStatus status;
        const char* line;
    };
    for (const Case& c : {Case{true, NotificationAuthorizationStatus::authorized,
                               "authorization request granted=1 status=2"},
                          Case{false, NotificationAuthorizationStatus::denied,
                               "authorization request granted=0 status=1"}}) {
        ReminderWorld world;
        // Starts the store from an undecided status, so the value expected later can only come
        // from a second reading.
        world.center.status = NotificationAuthorizationStatus::notDetermined;
        await(world.authorization.refresh());
        world.center.answer = c.answer;
        LogCapture logs;
        EXPECT_EQ(await(world.authorization.requestAuthorization()), c.answer);
        EXPECT_EQ(world.authorization.authorizationStatus(), c.status);
        EXPECT_EQ(logs.texts("com.kolvane.app.Notifications"), QStringList{c.line});
    }
}

namespace {
// A centre that cannot ask (no notification service).
class FailingCenter : public KeepingCenter {
public:
    QCoro::Task<bool> requestAuthorization() override {
        // The status changes before the throw, and the store can learn of it only by refreshing
        // after the failure.
        status = NotificationAuthorizationStatus::denied;
        throw UserNotificationError("no notification service on the session bus");
        // Never reached, but co_return makes this function a coroutine, so the exception surfaces
        // at the await and not at the call.
        co_return false;
    }
};
} // namespace

TEST(NotificationAuthorizationStoreTest, AFailedRequestRefreshesAndGivesFalse) {
    FailingCenter center;
    center.status = NotificationAuthorizationStatus::notDetermined;
    NotificationAuthorizationStore store(center);
    QSignalSpy changed(&store, &NotificationAuthorizationStore::authorizationStatusChanged);
    LogCapture logs;
    EXPECT_FALSE(await(store.requestAuthorization()));
    EXPECT_EQ(store.authorizationStatus(), NotificationAuthorizationStatus::denied);
    EXPECT_EQ(logs.texts("com.kolvane.app.Notifications"),
              QStringList{"authorization request failed: no notification service on the session "
                          "bus"});
    // The same status again notifies nobody.
    await(store.refresh());
    EXPECT_EQ(changed.size(), 1);
}
