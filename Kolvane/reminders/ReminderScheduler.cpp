/*
 * Works out which reminder notifications should be pending and replaces those held by the
 * notification centre. A rebuild withdraws every daily identifier, then walks reminders and days
 * and adds back, one awaited request at a time, those that are switched on, not yet done and still
 * ahead. The open-plan nudge takes a separate path with an identifier per planned day, so neither
 * path withdraws the other's requests. Since identifiers can be computed from reminder and offset
 * alone, no list of scheduled requests is kept. Handing over a day state only stores it and
 * signals a change; the next rebuild reads it.
 */
#include "reminders/ReminderScheduler.h"

#include "day/DayKey.h"
#include "platform/Calendar.h"
#include "platform/Clock.h"
#include "platform/UserNotificationCenter.h"
#include "reminders/NotificationAuthorizationStore.h"
#include "reminders/RemindersSettingsStore.h"

#include <QCoreApplication>
#include <QLoggingCategory>

namespace {

Q_LOGGING_CATEGORY(lcNotifications, "com.kolvane.app.Notifications")

constexpr int kDays = 7;

// The weigh-in belongs to no meal and gives an empty string; alreadyDone answers for it before it
// gets here.
QString mealType(ReminderID reminder) {
    switch (reminder) {
    case ReminderID::breakfast:
        return QStringLiteral("breakfast");
    case ReminderID::lunch:
        return QStringLiteral("lunch");
    case ReminderID::dinnerPlan:
        return QStringLiteral("dinner");
    case ReminderID::morningWeight:
        break;
    }
    return {};
}

// Whether today's state shows the reminder's task as done.
bool alreadyDone(ReminderID reminder, const DayState& state) {
    if (reminder == ReminderID::morningWeight) {
        // The weigh-in counts when its time begins with the state's day key.
        return state.date && state.latestWeight &&
               state.latestWeight->loggedAt.startsWith(*state.date);
    }
    // Without a plan nothing shows the meal as done, so its reminder stays.
    if (!state.plan)
        return false;
    const QString wanted = mealType(reminder);
    for (const DayPlanEntry& entry : state.plan->entries) {
        // One verified entry of the meal is enough, even when other entries of the same meal are
        // not verified.
        if (entry.mealType == wanted && entry.verified)
            return true;
    }
    return false;
}

} // namespace

// Keeps references to all four collaborators, so they must outlive the scheduler.
ReminderScheduler::ReminderScheduler(UserNotificationCenter& center,
                                     const NotificationAuthorizationStore& authorization,
                                     const RemindersSettingsStore& settings, const Clock& clock,
                                     QObject* parent)
    : QObject(parent)
    , m_center(center)
    , m_authorization(authorization)
    , m_settings(settings)
    , m_clock(clock) {}

void ReminderScheduler::setLastSeenDayState(const DayState& state) {
    // Compared before the assignment below overwrites the old state. The first state handed over
    // counts as a change, an equal one later does not.
    const bool changed = !m_lastSeenDayState || !(*m_lastSeenDayState == state);
    m_lastSeenDayState = state;
    if (changed)
        emit lastSeenDayStateChanged();
}

void ReminderScheduler::clearLastSeenDayState() {
    if (!m_lastSeenDayState)
        return;
    m_lastSeenDayState.reset();
    emit lastSeenDayStateChanged();
}

// The offset counts from the day of the run, not from a fixed date: the request that yesterday's
// run named ".d1" falls on the same day as today's ".d0". That is why a rebuild withdraws the
// whole set before adding.
QString ReminderScheduler::requestIdentifier(ReminderID reminder, int dayOffset) {
    return toString(reminder) + QStringLiteral(".d") + QString::number(dayOffset);
}

// Covers reminders that are switched off as well, so that their old requests are withdrawn too.
// The range must match the loop in runReconcile: an offset scheduled there but absent here would
// never be withdrawn by a rebuild.
QStringList ReminderScheduler::allRequestIdentifiers() {
    QStringList identifiers;
    for (const ReminderID reminder : RemindersSettingsStore::allReminders()) {
        for (int offset = 0; offset < kDays; ++offset)
            identifiers.append(requestIdentifier(reminder, offset));
    }
    return identifiers;
}

QString ReminderScheduler::nudgeIdentifier(const QString& dayKey) {
    return QStringLiteral("reminder.openPlanNudge.") + dayKey;
}

QString ReminderScheduler::title(ReminderID reminder) {
    switch (reminder) {
    case ReminderID::morningWeight:
        return tr("Quick weigh-in");
    case ReminderID::breakfast:
        return tr("Breakfast time");
    case ReminderID::lunch:
        return tr("Lunch time");
    case ReminderID::dinnerPlan:
        break;
    }
    return tr("Plan dinner");
}

QString ReminderScheduler::baseBody(ReminderID reminder) {
    switch (reminder) {
    case ReminderID::morningWeight:
        return tr("Log this morning's weight to start the day.");
    case ReminderID::breakfast:
        return tr("Log what you had for breakfast.");
    case ReminderID::lunch:
        return tr("Log what you had for lunch.");
    case ReminderID::dinnerPlan:
        break;
    }
    return tr("Click to plan your dinner before evening.");
}

QString ReminderScheduler::body(ReminderID reminder, int dayOffset, bool hasPendingCheckup) {
    const QString base = baseBody(reminder);
    // The checkup is known from today's state only, so later days get the plain text.
    if (dayOffset != 0 || !hasPendingCheckup)
        return base;
    if (reminder == ReminderID::morningWeight)
        return base + QLatin1Char('\n') + tr("And your daily checkup.");
    if (reminder == ReminderID::dinnerPlan)
        return base + QLatin1Char('\n') + tr("And any remaining checkup.");
    return base;
}

// Goes by the status last read into the store and does not ask the centre. Provisional permission
// does not count here.
bool ReminderScheduler::authorized() const {
    return m_authorization.authorizationStatus() == NotificationAuthorizationStatus::authorized;
}

std::optional<DayState> ReminderScheduler::todaysState() const {
    // A state of another day (the user browsing history) says nothing about
    // what is done today.
    if (!m_lastSeenDayState || m_lastSeenDayState->date != DayKey::fromInstant(m_clock.now()))
        return std::nullopt;
    return m_lastSeenDayState;
}

OwnedTask ReminderScheduler::runReconcile() {
    // This return comes before the withdrawal, so requests already pending stay as they are.
    if (!authorized()) {
        qCDebug(lcNotifications, "reconcile skipped — authorization not granted");
        co_return;
    }
    // Must come before the loop: a reminder that is now off or done gets no new request below, and
    // only this call removes its old one.
    m_center.removePendingNotificationRequests(allRequestIdentifiers());

    // One instant serves both the choice of days and the check for past times, so the offsets stay
    // consistent even if the waits below run past midnight.
    const QDateTime now = m_clock.now();
    const QDate today = Calendar::dateOf(now);
    const std::optional<DayState> state = todaysState();
    const bool hasPendingCheckup =
        state && state->checkup && !state->checkup->pendingMandatoryKeys.isEmpty();

    for (const ReminderID reminder : RemindersSettingsStore::allReminders()) {
        // Read when the run reaches it: a change made while it waited counts.
        const std::optional<RemindersSettingsStore::Config> config = m_settings.config(reminder);
        if (!config || !config->isEnabled)
            continue;
        for (int offset = 0; offset < kDays; ++offset) {
            // A done task drops today's request only; the six later days are still scheduled.
            if (offset == 0 && state && alreadyDone(reminder, *state))
                continue;
            // When the calendar gives no instant for this date and time, only this day is left
            // out.
            const std::optional<QDateTime> fireTime =
                Calendar::at(today.addDays(offset), config->hour, config->minute);
            if (!fireTime)
                continue;
            // A time equal to now counts as past. With lunch at 13:00 and a run at 13:00, offset 0
            // is skipped and offsets 1 to 6 are added. Later days need no such check.
            if (offset == 0 && *fireTime <= now)
                continue;
            // scheduleReminder catches a failed add itself, so one failure does not stop the
            // remaining days and reminders.
            co_await scheduleReminder(reminder, *fireTime,
                                      body(reminder, offset, hasPendingCheckup),
                                      requestIdentifier(reminder, offset));
        }
    }
}

// The strings and the time are taken by value so that they live in the coroutine's own frame
// across the wait.
QCoro::Task<> ReminderScheduler::scheduleReminder(ReminderID reminder, QDateTime fireTime,
                                                  QString body, QString identifier) {
    UserNotificationRequest request;
    // Copied, not moved, because the log message in the catch block still needs it after the
    // request is given away.
    request.identifier = identifier;
    request.title = title(reminder);
    request.body = std::move(body);
    request.fireDate = fireTime;
    try {
        co_await m_center.add(std::move(request));
    } catch (const std::exception& error) {
        qCCritical(lcNotifications, "failed to schedule %s: %s", qUtf8Printable(identifier),
                   error.what());
    }
}

OwnedTask ReminderScheduler::runOpenPlanNudge(bool hasOpenPlan, QString dayKey) {
    const QString identifier = nudgeIdentifier(dayKey);
    // Withdrawn before any check, so a plan that is no longer open loses its nudge, and so does
    // one whose day key cannot be read or whose time has passed.
    m_center.removePendingNotificationRequests({identifier});
    if (!hasOpenPlan || !authorized())
        co_return;
    const std::optional<QDate> day = DayKey::toDate(dayKey);
    if (!day)
        co_return;
    // For a plan of 31 May the nudge is due on 1 June at 09:00.
    const std::optional<QDateTime> fireTime = Calendar::at(day->addDays(1), 9, 0);
    // At 08:00 yesterday's open plan still gets its nudge an hour later; from 09:00 on it gets
    // none, and neither do older days.
    if (!fireTime || *fireTime <= m_clock.now())
        co_return;

    UserNotificationRequest request;
    request.identifier = identifier;
    request.title = tr("Kolvane");
    request.body = tr("Did you eat your planned meals?");
    request.fireDate = *fireTime;
    // The day key passed along is that of the planned day, not of the day the nudge fires.
    request.userInfo = {{QStringLiteral("deepLinkDate"), dayKey},
                        {QStringLiteral("kind"), QStringLiteral("openPlanNudge")}};
    try {
        co_await m_center.add(std::move(request));
    } catch (const std::exception& error) {
        qCCritical(lcNotifications, "openPlanNudge schedule failed: %s", error.what());
    }
}
