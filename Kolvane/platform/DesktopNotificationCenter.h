#pragma once

#include "platform/OwnedTask.h"
#include "platform/UserNotificationCenter.h"

#include <QDBusConnection>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>

#include <chrono>
#include <map>
#include <optional>

class AppStateProvider;
class Clock;
class NotificationPermissionPrompt;
class QTimer;
class UserDefaults;

// The app's notification centre on the desktop's notification service
// (org.freedesktop.Notifications) of a bus, the session bus unless given,
// which it connects to when it first shows a notice or asks for the service.
//
// Shown notices: it keeps the service's id of every notice it showed under
// the request's identifier, so that a request with the same identifier
// replaces the shown notice instead of adding a second one, and removing an
// identifier closes it. Every notice carries the "default" action; a click on
// it reaches the response handler with the request's identifier and user info.
//
// Scheduled requests: requests with a fire date are kept in a private file
// (when one is given) and reloaded at start; those whose time passed while
// the app was not running are dropped then. One timer aims at the earliest
// fire date, at most `longestWait` ahead, and reads the clock on each tick,
// so a suspend or a clock change neither skips a request nor fires it early.
// A request that comes due while the app is active is not shown (the app is
// in front of the user). Requests fire only while the app runs.
//
// Permission: the desktop has none, so the user's own answer (notDetermined
// until asked) is kept in the settings; without a bus or a service the app
// counts as not allowed, fails to add, and never crashes. Lives on the GUI
// thread.
class DesktopNotificationCenter : public QObject, public UserNotificationCenter {
    Q_OBJECT
public:
    struct Options {
        std::optional<QDBusConnection> bus;             // none: the session bus
        const Clock* clock = nullptr;                   // the system clock when none
        const AppStateProvider* appState = nullptr;     // none: never counts as active
        UserDefaults* defaults = nullptr;               // the stored answer; none: in memory
        QString pendingFile;                            // empty: pending kept in memory
        NotificationPermissionPrompt* prompt = nullptr; // none: asking fails
        std::chrono::milliseconds longestWait = std::chrono::seconds(60);
    };

    explicit DesktopNotificationCenter(QDBusConnection bus, QObject* parent = nullptr);
    explicit DesktopNotificationCenter(Options options, QObject* parent = nullptr);
    ~DesktopNotificationCenter() override;

    // The settings key of the user's answer: "authorized" or "denied".
    static QString authorizationKey();
    // The pending file in the app's private data folder.
    static QString defaultPendingFile();

    NotificationAuthorizationStatus authorizationStatus() const override;

    bool serviceAvailable() const override;
    QCoro::Task<bool> requestAuthorization() override { return askOnce(); }
    void setAuthorizationChoice(bool allowed) override;
    void setResponseHandler(ResponseHandler handler) override;
    QCoro::Task<> add(UserNotificationRequest request) override;
    void removePendingNotificationRequests(const QStringList& identifiers) override;

    // The identifiers of requests that wait for their time, sorted.
    QStringList pendingIdentifiers() const;
    // A waiting request, for tests and logs.
    std::optional<UserNotificationRequest> pendingRequest(const QString& identifier) const;

signals:
    // A Notify call for this identifier has answered (or failed).
    void showFinished(const QString& identifier);
    // A due request was handled: shown, or passed over while the app was active.
    void dueHandled(const QString& identifier, bool shown);

private slots:
    void onNotificationClosed(uint id, uint reason);
    void onActionInvoked(uint id, const QString& actionKey);

private:
    OwnedTaskOf<bool> askOnce();
    QDateTime now() const;
    OwnedTask show(UserNotificationRequest request);
    // Shows a request whose time came; a failure is logged.
    OwnedTask showWhenDue(UserNotificationRequest request);
    void close(uint id);
    // The bus, connected now if it was not yet; the notices' clicks and
    // closes are heard from then on.
    QDBusConnection& bus() const;
    void listen() const;
    void rearm();
    void tick();
    void loadPending();
    void savePending() const;

    Options m_options;
    mutable std::optional<QDBusConnection> m_bus;
    QTimer* m_timer = nullptr;
    ResponseHandler m_onResponse;
    // The answer when there are no settings to keep it in.
    std::optional<bool> m_choice;
    // Shown notices: the request's identifier -> the service's id.
    QHash<QString, uint> m_shown;
    // What a click on a shown notice reports, by the service's id (kept after
    // the notice closes, as the click and the close may come in either order).
    std::map<uint, UserNotificationResponse> m_responses;
    // Identifiers whose Notify call has not answered yet.
    QSet<QString> m_showing;
    // Identifiers withdrawn while their Notify call ran: closed once it answers.
    QSet<QString> m_withdrawnWhileShowing;
    // Requests that wait for their time, each with a fire date.
    QHash<QString, UserNotificationRequest> m_pending;
};
