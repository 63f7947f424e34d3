#pragma once

#include "chat/ReminderID.h"
#include "platform/UserNotificationCenter.h"
#include "reminders/RemindersSettingsStore.h"

#include <QList>
#include <QObject>
#include <QTime>
#include <qcoro/qcorotask.h>

#include <functional>

class NotificationAuthorizationStore;

// The reminders block of the account sheet: a row per reminder with its
// switch and time while the app may notify, otherwise one row that asks for
// permission or leads to the app's notification settings. It keeps no state
// of its own: it shows the two stores and hands every action to them; the
// actions it starts outlive it. GUI thread only.
class RemindersSectionModel : public QObject {
    Q_OBJECT

public:
    enum class Content {
        allowRow,     // "Allow notifications"
        offRow,       // "Notifications are off — Open Settings"
        noServiceRow, // the desktop has no notification service to ask
        reminderRows  // one row per reminder, and the app's notification settings
    };
    struct Row {
        ReminderID reminder;
        QString label;
        bool isEnabled = true;
        QTime time;
        bool pickerEnabled = true;
        double pickerOpacity = 1.0;
        friend bool operator==(const Row&, const Row&) = default;
    };
    struct Display {
        Content content = Content::allowRow;
        QList<Row> rows; // only for reminderRows
        friend bool operator==(const Display&, const Display&) = default;
    };
    // Rebuilds the pending reminders after a granted request.
    using Reconcile = std::function<QCoro::Task<>()>;

    RemindersSectionModel(RemindersSettingsStore& settings,
                          NotificationAuthorizationStore& authorization, Reconcile reconcile,
                          QObject* parent = nullptr);

    // What the section shows for a status and the stored settings; a
    // reminder without settings is drawn on, at its default time.
    static Display derive(NotificationAuthorizationStatus status,
                          const RemindersSettingsStore::Configs& configs,
                          bool serviceAvailable = true);
    static QString label(ReminderID reminder);

    Display display() const;

    // Each starts the store's operation and returns at once.
    void setEnabled(ReminderID reminder, bool isEnabled);
    void setTime(ReminderID reminder, QTime time);
    // Asks for permission; after a grant, rebuilds the reminders.
    void requestPermission();
    // The app's notification settings: the user's answer as stored, and a new one.
    bool notificationsAllowed() const;
    void setNotificationsAllowed(bool allowed);
    // The app's notification settings closed: the user never left the app,
    // so the answer is read again now, and reminders are scheduled at once
    // when it turned to allowed. Runs on after the section is gone.
    void settingsClosed();

signals:
    void displayChanged();
    // A permission request ended (after its rebuild, when granted).
    void permissionRequestFinished(bool granted);

private:
    RemindersSettingsStore& m_settings;
    NotificationAuthorizationStore& m_authorization;
    Reconcile m_reconcile;
};
