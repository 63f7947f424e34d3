#pragma once

#include "chat/ChatHistoryReminders.h"
#include "chat/ReminderID.h"
#include "day/DayState.h"
#include "day/DayStateReminders.h"
#include "platform/OwnedTask.h"

#include <QDateTime>
#include <QObject>
#include <QStringList>

#include <optional>

class Clock;
class NotificationAuthorizationStore;
class RemindersSettingsStore;
class UserNotificationCenter;

// Turns the four daily reminder settings into notifications: one request per
// reminder and day, for today and the six days after it, rebuilt in one go by
// `reconcile` whenever something that bears on them changes. Today leaves out
// a reminder whose task today's day state shows as done, and today's morning
// and dinner reminders mention the checkup while it still waits. Apart from
// that, a one-off nudge at 09:00 the day after a day whose plan stayed open.
// Schedules only while the user allows notifications. GUI thread only.
class ReminderScheduler : public QObject, public DayStateReminders, public ChatHistoryReminders {
    Q_OBJECT

public:
    using ReminderID = ::ReminderID;

    ReminderScheduler(UserNotificationCenter& center,
                      const NotificationAuthorizationStore& authorization,
                      const RemindersSettingsStore& settings, const Clock& clock,
                      QObject* parent = nullptr);

    // Card actions withdraw the nudge of their day through it.
    UserNotificationCenter& center() const { return m_center; }

    // The day state last handed over, for whichever day it describes; only
    // one of today counts when scheduling.
    const std::optional<DayState>& lastSeenDayState() const { return m_lastSeenDayState; }
    void setLastSeenDayState(const DayState& state) override;
    // Signing out forgets it, so no account sees another's day.
    void clearLastSeenDayState();

    // Rebuilds the daily requests. Never throws.
    QCoro::Task<> reconcile() override { return runReconcile(); }
    // Withdraws the nudge of `dayKey` and, when that day's plan is open,
    // schedules it again for 09:00 the next day. Never throws.
    QCoro::Task<> updateOpenPlanNudge(bool hasOpenPlan, QString dayKey) {
        return runOpenPlanNudge(hasOpenPlan, std::move(dayKey));
    }
    QCoro::Task<> syncOpenPlanNudge(bool hasOpenPlan, QString dayKey) override {
        return updateOpenPlanNudge(hasOpenPlan, std::move(dayKey));
    }

    // "reminder.lunch.d3": the reminder's raw value, ".d" and the day offset.
    static QString requestIdentifier(ReminderID reminder, int dayOffset);
    // The 28 identifiers, reminders in order, offsets 0 to 6 within each.
    static QStringList allRequestIdentifiers();
    static QString nudgeIdentifier(const QString& dayKey);
    static QString title(ReminderID reminder);
    static QString baseBody(ReminderID reminder);
    static QString body(ReminderID reminder, int dayOffset, bool hasPendingCheckup);

signals:
    void lastSeenDayStateChanged();

private:
    OwnedTask runReconcile();
    OwnedTask runOpenPlanNudge(bool hasOpenPlan, QString dayKey);
    QCoro::Task<> scheduleReminder(ReminderID reminder, QDateTime fireTime, QString body,
                                   QString identifier);
    bool authorized() const;
    // The last seen state when it describes today.
    std::optional<DayState> todaysState() const;

    UserNotificationCenter& m_center;
    const NotificationAuthorizationStore& m_authorization;
    const RemindersSettingsStore& m_settings;
    const Clock& m_clock;
    std::optional<DayState> m_lastSeenDayState;
};
