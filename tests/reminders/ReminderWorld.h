#pragma once

// The reminders' real stores over a notification centre that keeps what it
// is given, a real settings file in a temp dir and a clock the test moves, in
// Berlin (set before anything reads the zone).

#include "chat/ReminderID.h"
#include "platform/Clock.h"
#include "platform/UserDefaults.h"
#include "platform/UserNotificationCenter.h"
#include "reminders/NotificationAuthorizationStore.h"
#include "reminders/ReminderScheduler.h"
#include "reminders/RemindersSettingsStore.h"
#include "support/Await.h"

#include <QMap>
#include <QTemporaryDir>
#include <QTimeZone>
#include <qcoro/qcorotimer.h>

#include <cstdlib>
#include <ctime>

namespace reminders_test {

inline const bool berlinZone = [] {
    setenv("TZ", "Europe/Berlin", 1);
    tzset();
    return true;
}();

// A Berlin wall time as an instant.
inline QDateTime berlin(int year, int month, int day, int hour, int minute, int second = 0) {
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second),
                     QTimeZone(QByteArrayLiteral("Europe/Berlin")))
        .toUTC();
}

// Keeps pending requests by identifier, as a notification centre does; each
// add can be made to wait a moment so that concurrent runs interleave.
class KeepingCenter : public UserNotificationCenter {
public:
    NotificationAuthorizationStatus authorizationStatus() const override { return status; }
    QCoro::Task<bool> requestAuthorization() override {
        ++asked;
        if (status == NotificationAuthorizationStatus::notDetermined)
            status = answer ? NotificationAuthorizationStatus::authorized
                            : NotificationAuthorizationStatus::denied;
        co_return status == NotificationAuthorizationStatus::authorized;
    }
    QCoro::Task<> add(UserNotificationRequest request) override {
        if (addDelayMs > 0)
            co_await QCoro::sleepFor(std::chrono::milliseconds(addDelayMs));
        ++adds;
        pending.insert(request.identifier, request);
    }
    // As the desktop's centre: the app's own settings decide the status.
    void setAuthorizationChoice(bool allowed) override {
        choice = allowed;
        status = allowed ? NotificationAuthorizationStatus::authorized
                         : NotificationAuthorizationStatus::denied;
    }
    bool serviceAvailable() const override { return available; }
    void removePendingNotificationRequests(const QStringList& identifiers) override {
        ++removals;
        for (const QString& identifier : identifiers)
            pending.remove(identifier);
    }

    NotificationAuthorizationStatus status = NotificationAuthorizationStatus::authorized;
    bool answer = true;
    std::optional<bool> choice;
    bool available = true;
    int asked = 0;
    int adds = 0;
    int removals = 0;
    int addDelayMs = 0;
    QMap<QString, UserNotificationRequest> pending;
};

struct ReminderWorld {
    explicit ReminderWorld(QDateTime now = berlin(2025, 3, 10, 8, 0))
        : clock(now) {
        Q_ASSERT(berlinZone);
        settings.setReconcile([this] {
            ++reconciles;
            return scheduler.reconcile();
        });
        await(authorization.refresh());
    }

    QStringList pendingIds() const { return center.pending.keys(); }

    QTemporaryDir dir;
    QString settingsFile = dir.filePath(QStringLiteral("UserDefaults.cbor"));
    UserDefaults defaults{settingsFile};
    ManualClock clock;
    KeepingCenter center;
    NotificationAuthorizationStore authorization{center};
    RemindersSettingsStore settings{defaults, clock};
    ReminderScheduler scheduler{center, authorization, settings, clock};
    int reconciles = 0;
};

} // namespace reminders_test
