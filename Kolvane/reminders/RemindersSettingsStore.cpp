/*
 * Keeps the reminder settings in memory and mirrors them to the user defaults. The constructor
 * loads an entry for each reminder, and reads are then served from the map. Both kinds of change,
 * the switch and the time, copy the current entry, alter it and pass it to apply, which updates
 * the map, saves, signals and finally awaits the rebuild. That order matters because listeners and
 * the rebuild read the new values back from this store.
 */
#include "reminders/RemindersSettingsStore.h"

#include "platform/Clock.h"
#include "platform/UserDefaults.h"

#include <QLoggingCategory>

namespace {
Q_LOGGING_CATEGORY(lcRemindersSettings, "com.kolvane.app.RemindersSettings")

const QString kEnabled = QStringLiteral(".enabled");
const QString kHour = QStringLiteral(".hour");
const QString kMinute = QStringLiteral(".minute");
} // namespace

RemindersSettingsStore::RemindersSettingsStore(UserDefaults& defaults, const Clock& clock,
                                               QObject* parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_clock(clock) {
    // Gives every listed reminder an entry, so config() finds one for each of them from here on.
    for (const ReminderID reminder : allReminders())
        m_configs[reminder] = loadConfig(reminder);
}

const QList<ReminderID>& RemindersSettingsStore::allReminders() {
    static const QList<ReminderID> reminders{ReminderID::morningWeight, ReminderID::breakfast,
                                             ReminderID::lunch, ReminderID::dinnerPlan};
    return reminders;
}

RemindersSettingsStore::Config RemindersSettingsStore::defaultConfig(ReminderID reminder) {
    switch (reminder) {
    case ReminderID::morningWeight:
        return {true, 7, 30};
    case ReminderID::breakfast:
        return {true, 9, 0};
    case ReminderID::lunch:
        return {true, 13, 0};
    case ReminderID::dinnerPlan:
        break;
    }
    return {true, 17, 0};
}

// Loading and saving both build their keys here. Changing the prefix or a suffix would orphan
// stored choices, and the defaults would take their place.
QString RemindersSettingsStore::key(ReminderID reminder, const QString& suffix) {
    return QStringLiteral("reminders.v1.") + toString(reminder) + suffix;
}

RemindersSettingsStore::Config RemindersSettingsStore::loadConfig(ReminderID reminder) const {
    // Each entry falls back on its own default when it is missing or holds
    // another kind of value.
    const Config fallback = defaultConfig(reminder);
    Config config;
    // A stored false is kept; only a missing value takes the default.
    config.isEnabled = m_defaults.boolValue(key(reminder, kEnabled)).value_or(fallback.isEnabled);
    // A time that no clock shows (hour 24, minute 99) would never be
    // scheduled: it falls back on the default, and the log says so.
    const auto inRange = [&](const QString& suffix, int fallbackValue, int limit) {
        const std::optional<qint64> stored = m_defaults.integerValue(key(reminder, suffix));
        // A missing entry is normal, as before the first change, and is not logged.
        if (!stored)
            return fallbackValue;
        // The limit itself is excluded: hour 23 passes, 24 does not. Hour and minute are judged
        // separately, so a stored 24:15 for breakfast loads as 09:15.
        if (*stored < 0 || *stored >= limit) {
            qCWarning(lcRemindersSettings, "%s is %lld, out of range: using the default %d",
                      qUtf8Printable(key(reminder, suffix)), static_cast<long long>(*stored),
                      fallbackValue);
            return fallbackValue;
        }
        return int(*stored);
    };
    config.hour = inRange(kHour, fallback.hour, 24);
    config.minute = inRange(kMinute, fallback.minute, 60);
    return config;
}

// Writes all three entries whichever one changed. Loading does not write, so an out-of-range value
// stays in the defaults until the next change to that reminder replaces it.
void RemindersSettingsStore::saveConfig(const Config& config, ReminderID reminder) {
    m_defaults.setBool(key(reminder, kEnabled), config.isEnabled);
    m_defaults.setInteger(key(reminder, kHour), config.hour);
    m_defaults.setInteger(key(reminder, kMinute), config.minute);
}

std::optional<RemindersSettingsStore::Config>
RemindersSettingsStore::config(ReminderID reminder) const {
    const auto it = m_configs.find(reminder);
    if (it == m_configs.end())
        return std::nullopt;
    return it->second;
}

QTime RemindersSettingsStore::time(ReminderID reminder) const {
    if (const std::optional<Config> config = this->config(reminder)) {
        const QTime time(config->hour, config->minute);
        // Needed because setHourMinute takes any numbers: an hour of 25 makes an invalid QTime,
        // and the current time is shown instead.
        if (time.isValid())
            return time;
    }
    const QTime now = m_clock.now().toLocalTime().time();
    // Drops the seconds, as a reminder's time has none.
    return QTime(now.hour(), now.minute());
}

QCoro::Task<> RemindersSettingsStore::setEnabled(ReminderID reminder, bool isEnabled) {
    const std::optional<Config> current = config(reminder);
    // A task that is already finished, so callers can await it as usual; nothing is saved or
    // signalled.
    if (!current)
        return []() -> QCoro::Task<> { co_return; }();
    Config changed = *current;
    changed.isEnabled = isEnabled;
    return apply(reminder, changed);
}

QCoro::Task<> RemindersSettingsStore::setHourMinute(ReminderID reminder, int hour, int minute) {
    const std::optional<Config> current = config(reminder);
    if (!current)
        return []() -> QCoro::Task<> { co_return; }();
    Config changed = *current;
    changed.hour = hour;
    changed.minute = minute;
    return apply(reminder, changed);
}

QCoro::Task<> RemindersSettingsStore::setTime(ReminderID reminder, QTime time) {
    // An invalid QTime reports -1 for hour and minute, which setHourMinute would store unchecked.
    if (!time.isValid())
        return []() -> QCoro::Task<> { co_return; }();
    return setHourMinute(reminder, time.hour(), time.minute());
}

// Runs up to the rebuild's first wait before the caller gets the task back, so a caller that drops
// the task still has its change saved.
QCoro::Task<> RemindersSettingsStore::apply(ReminderID reminder, Config config) {
    // Stored before the first wait, so two quick changes are both kept even
    // when their rebuilds overlap.
    m_configs[reminder] = config;
    saveConfig(config, reminder);
    emit configsChanged(reminder);
    // The local copy keeps the callable and its captures alive during the wait, even if
    // setReconcile replaces the member meanwhile.
    const Reconcile reconcile = m_reconcile;
    if (reconcile)
        co_await reconcile();
}
