/*
 * Turns the authorization status and the reminder settings into what the section draws, and passes
 * the user's actions on to the two stores. Changes come back as store signals, each relayed as
 * displayChanged, upon which display() can be read afresh. Work that waits for an answer runs in
 * the free coroutines below, which get the store and the rebuild callback as arguments instead of
 * reading the model's members. The reminders are rebuilt from here only after a grant or when a
 * refresh turns the status to authorized; changed settings are rebuilt by their store.
 */
#include "reminders/RemindersSectionModel.h"

#include "reminders/NotificationAuthorizationStore.h"

#include <QCoreApplication>
#include <QPointer>

namespace {

// Runs on after the section is gone: it holds only the stores, which live
// as long as the app.
QCoro::Task<> requestThenReconcile(NotificationAuthorizationStore* authorization,
                                   RemindersSectionModel::Reconcile reconcile,
                                   QPointer<RemindersSectionModel> model) {
    const bool granted = co_await authorization->requestAuthorization();
    // An empty std::function throws when called, hence the second test.
    if (granted && reconcile)
        co_await reconcile();
    // The QPointer turns null if the section is destroyed during either wait; a rebuild after a
    // grant has then still been done.
    if (model)
        emit model->permissionRequestFinished(granted);
}

QCoro::Task<> refreshThenReconcile(NotificationAuthorizationStore* authorization,
                                   RemindersSectionModel::Reconcile reconcile) {
    // Must be read before the refresh, which may replace it. Only a turn to authorized rebuilds: a
    // status that stays authorized, or turns to denied, schedules nothing here.
    const bool wasAuthorized =
        authorization->authorizationStatus() == NotificationAuthorizationStatus::authorized;
    co_await authorization->refresh();
    if (!wasAuthorized &&
        authorization->authorizationStatus() == NotificationAuthorizationStatus::authorized &&
        reconcile)
        co_await reconcile();
}

} // namespace

RemindersSectionModel::RemindersSectionModel(RemindersSettingsStore& settings,
                                             NotificationAuthorizationStore& authorization,
                                             Reconcile reconcile, QObject* parent)
    : QObject(parent)
    , m_settings(settings)
    , m_authorization(authorization)
    , m_reconcile(std::move(reconcile)) {
    // These three signals cover the three inputs of derive, so no change to what is shown goes
    // unannounced.
    connect(&m_settings, &RemindersSettingsStore::configsChanged, this,
            &RemindersSectionModel::displayChanged);
    connect(&m_authorization, &NotificationAuthorizationStore::authorizationStatusChanged, this,
            &RemindersSectionModel::displayChanged);
    connect(&m_authorization, &NotificationAuthorizationStore::serviceAvailableChanged, this,
            &RemindersSectionModel::displayChanged);
}

QString RemindersSectionModel::label(ReminderID reminder) {
    switch (reminder) {
    case ReminderID::morningWeight:
        return QCoreApplication::translate("RemindersSection", "Morning weigh-in");
    case ReminderID::breakfast:
        return QCoreApplication::translate("RemindersSection", "Breakfast");
    case ReminderID::lunch:
        return QCoreApplication::translate("RemindersSection", "Lunch");
    case ReminderID::dinnerPlan:
        break;
    }
    return QCoreApplication::translate("RemindersSection", "Plan dinner");
}

// Depends on its arguments alone. A missing service outranks the status: even an authorized app
// then shows the no-service row.
RemindersSectionModel::Display
RemindersSectionModel::derive(NotificationAuthorizationStatus status,
                              const RemindersSettingsStore::Configs& configs,
                              bool serviceAvailable) {
    Display display;
    if (!serviceAvailable) {
        display.content = Content::noServiceRow;
        return display;
    }
    switch (status) {
    case NotificationAuthorizationStatus::notDetermined:
        display.content = Content::allowRow;
        return display;
    case NotificationAuthorizationStatus::authorized:
    case NotificationAuthorizationStatus::provisional:
        display.content = Content::reminderRows;
        break;
    case NotificationAuthorizationStatus::denied:
    case NotificationAuthorizationStatus::ephemeral:
    default:
        display.content = Content::offRow;
        return display;
    }
    // Walks the fixed list, not the map, so a reminder without an entry still gets its row and the
    // order does not depend on the map's keys.
    for (const ReminderID reminder : RemindersSettingsStore::allReminders()) {
        const auto it = configs.find(reminder);
        const RemindersSettingsStore::Config config =
            it == configs.end() ? RemindersSettingsStore::defaultConfig(reminder) : it->second;
        Row row;
        row.reminder = reminder;
        row.label = label(reminder);
        row.isEnabled = config.isEnabled;
        row.time = QTime(config.hour, config.minute);
        row.pickerEnabled = config.isEnabled;
        // A switched-off reminder keeps its time visible, but dimmed.
        row.pickerOpacity = config.isEnabled ? 1.0 : 0.4;
        display.rows.append(row);
    }
    return display;
}

// Replaces the times from derive. They differ when the stored time is invalid: an hour of 25 gives
// derive an invalid QTime, while the store gives the current time.
RemindersSectionModel::Display RemindersSectionModel::display() const {
    Display display = derive(m_authorization.authorizationStatus(), m_settings.configs(),
                             m_authorization.serviceAvailable());
    // The picker shows the store's time, which falls back on the time of day.
    for (Row& row : display.rows)
        row.time = m_settings.time(row.reminder);
    return display;
}

// The returned task is dropped on purpose: QCoro tasks start at once and run on without their
// handle, so the change is stored and signalled before this returns, and only the rebuild may
// still be running.
void RemindersSectionModel::setEnabled(ReminderID reminder, bool isEnabled) {
    m_settings.setEnabled(reminder, isEnabled);
}

void RemindersSectionModel::setTime(ReminderID reminder, QTime time) {
    m_settings.setTime(reminder, time);
}

// The callback is copied into the coroutine and the model goes in as a QPointer, so closing the
// section does not cut the request short.
void RemindersSectionModel::requestPermission() {
    requestThenReconcile(&m_authorization, m_reconcile, this);
}

// Asks the centre directly, because the store's status stays at its last reading until a refresh.
bool RemindersSectionModel::notificationsAllowed() const {
    return m_authorization.center().authorizationStatus() ==
           NotificationAuthorizationStatus::authorized;
}

// Leaves the displayed status alone; settingsClosed does the refresh that picks the answer up.
void RemindersSectionModel::setNotificationsAllowed(bool allowed) {
    m_authorization.recordChoice(allowed);
}

void RemindersSectionModel::settingsClosed() {
    refreshThenReconcile(&m_authorization, m_reconcile);
}
