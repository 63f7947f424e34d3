#pragma once

#include "chat/ReminderID.h"

#include <QObject>
#include <QTime>
#include <qcoro/qcorotask.h>

#include <functional>
#include <map>
#include <optional>

class Clock;
class UserDefaults;

// The user's choices for the four daily reminders: on or off, and the hour
// and minute each fires. Read from the settings at creation, written back on
// every change (before the pending reminders are rebuilt, so a change is kept
// even when the rebuild is skipped); kept across sign-out. GUI thread only.
class RemindersSettingsStore : public QObject {
    Q_OBJECT

public:
    struct Config {
        bool isEnabled = true;
        int hour = 0;
        int minute = 0;
        friend bool operator==(const Config&, const Config&) = default;
    };
    using Configs = std::map<ReminderID, Config>;
    // Rebuilds the pending reminders from the settings.
    using Reconcile = std::function<QCoro::Task<>()>;

    RemindersSettingsStore(UserDefaults& defaults, const Clock& clock, QObject* parent = nullptr);

    // Set once by the composition root: the scheduler reads this store.
    void setReconcile(Reconcile reconcile) { m_reconcile = std::move(reconcile); }

    // The four reminders, in the order of a day.
    static const QList<ReminderID>& allReminders();
    // On, at 07:30, 09:00, 13:00 and 17:00.
    static Config defaultConfig(ReminderID reminder);
    // "reminders.v1.<raw value><suffix>", the suffix ".enabled", ".hour" or ".minute".
    static QString key(ReminderID reminder, const QString& suffix);

    const Configs& configs() const { return m_configs; }
    std::optional<Config> config(ReminderID reminder) const;

    // The time a picker shows for the reminder: its hour and minute, or the
    // current time of day when there is none.
    QTime time(ReminderID reminder) const;

    // Each writes the change, then awaits the rebuild. Nothing happens for a
    // reminder without an entry. The hour and minute are not checked.
    QCoro::Task<> setEnabled(ReminderID reminder, bool isEnabled);
    QCoro::Task<> setHourMinute(ReminderID reminder, int hour, int minute);
    // The hour and minute of `time`; nothing for an invalid time.
    QCoro::Task<> setTime(ReminderID reminder, QTime time);

signals:
    void configsChanged(ReminderID reminder);

private:
    Config loadConfig(ReminderID reminder) const;
    void saveConfig(const Config& config, ReminderID reminder);
    QCoro::Task<> apply(ReminderID reminder, Config config);

    UserDefaults& m_defaults;
    const Clock& m_clock;
    Reconcile m_reconcile;
    Configs m_configs;
};
