#pragma once

#include "platform/OwnedTask.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <qcoro/qcorotask.h>

#include <functional>

class AppStore;
class AuthCoordinator;
class ImageCache;
class LocalCache;
class NotificationCenterDelegate;

// The work the app does once its window shows: read the stored session, prune
// the image folder, hook sign-out to the voice recorder, bring notification
// authorisation and reminders up to date, route notification taps into the
// composer, and start the update plug-in. The steps inside each task run in
// order; the tasks do not wait for one another. Running them again (a new
// window) is harmless. GUI thread only.
class StartupTasks : public QObject {
    Q_OBJECT

public:
    // What the tasks reach in subsystems that plug in later; each may be empty.
    struct Hooks {
        std::function<QCoro::Task<>()> cancelRecording;           // the voice recorder
        std::function<QCoro::Task<>()> refreshNotificationStatus; // authorisation
        std::function<QCoro::Task<>()> reconcileReminders;        // daily reminders
        std::function<void()> startUpdater;                       // the update plug-in
    };

    StartupTasks(AuthCoordinator* auth, AppStore* app, LocalCache* cache, ImageCache* images,
                 NotificationCenterDelegate* notificationTaps, Hooks hooks,
                 QObject* parent = nullptr);

    // Starts the six tasks. Each returns to the event loop at its first wait.
    void run();
    // run() in two halves: what must be done by the window's first frame
    // (reading the stored session, the sign-out hook, the notification
    // route), and what can wait until that frame is on screen (the image
    // eviction, notification authorisation and reminders, the update
    // plug-in).
    void runBeforeFirstFrame();
    void runAfterFirstFrame();

    // The names of the steps in the order they ran ("bootstrap",
    // "evictImages", ...), for the logs and tests.
    const QStringList& completedSteps() const { return m_completedSteps; }

private:
    OwnedTask bootstrap();
    OwnedTask evictImages();
    void installSignOutHook();
    QCoro::Task<> updateNotifications();
    void routeNotificationTaps();
    void startUpdater();
    void note(const QString& step);

    QPointer<AuthCoordinator> m_auth;
    QPointer<AppStore> m_app;
    LocalCache* m_cache;
    ImageCache* m_images;
    NotificationCenterDelegate* m_notificationTaps;
    Hooks m_hooks;
    QStringList m_completedSteps;
};
