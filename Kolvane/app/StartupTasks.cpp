/*
 * Runs the app's launch work as six steps, either in one go through run() or split around the
 * first frame by the two halves. Steps are started in a fixed order but do not wait for one
 * another: the coroutines give control back at their first wait and resume from the event loop. A
 * step adds its name to a shared list through note() when it gets through, so the list tells the
 * order of finishing, not of starting.
 */
#include "app/StartupTasks.h"

#include "app/NotificationCenterDelegate.h"
#include "app/state/AppStore.h"
#include "auth/AuthCoordinator.h"
#include "cache/ImageEviction.h"

StartupTasks::StartupTasks(AuthCoordinator* auth, AppStore* app, LocalCache* cache,
                           ImageCache* images, NotificationCenterDelegate* notificationTaps,
                           Hooks hooks, QObject* parent)
    : QObject(parent)
    , m_auth(auth)
    , m_app(app)
    , m_cache(cache)
    , m_images(images)
    , m_notificationTaps(notificationTaps)
    , m_hooks(std::move(hooks)) {}

void StartupTasks::run() {
    bootstrap();
    evictImages();
    installSignOutHook();
    updateNotifications();
    routeNotificationTaps();
    startUpdater();
}

void StartupTasks::runBeforeFirstFrame() {
    bootstrap();
    installSignOutHook();
    routeNotificationTaps();
}

void StartupTasks::runAfterFirstFrame() {
    evictImages();
    updateNotifications();
    startUpdater();
}

void StartupTasks::note(const QString& step) {
    m_completedSteps.append(step);
}

OwnedTask StartupTasks::bootstrap() {
    if (!m_auth)
        co_return;
    co_await m_auth->bootstrap();
    note(QStringLiteral("bootstrap"));
}

OwnedTask StartupTasks::evictImages() {
    // Without a cache, an image store or an app store the step ends here and leaves no entry in
    // the completed list.
    if (!m_cache || !m_images || !m_app)
        co_return;
    // The eviction keeps everything when the cached messages cannot be read:
    // an unknown set of images in use is not an empty one.
    QSet<QString> drafted = m_app->draftedShas();
    QCoro::Task<int> eviction = evictUnusedImages(*m_cache, *m_images, std::move(drafted));
    co_await std::move(eviction);
    note(QStringLiteral("evictImages"));
}

void StartupTasks::installSignOutHook() {
    if (!m_auth)
        return;
    // The handler holds its own copy of the hook, so it does not depend on this object; with an
    // empty hook it finishes at once.
    std::function<QCoro::Task<>()> cancel = m_hooks.cancelRecording;
    m_auth->setOnSignOut([cancel]() -> QCoro::Task<> {
        if (cancel)
            co_await cancel();
    });
    note(QStringLiteral("installSignOutHook"));
}

QCoro::Task<> StartupTasks::updateNotifications() {
    // The hooks are copied and this object is watched through a QPointer because either wait may
    // outlast it: the reminders are still reconciled then, and just the notes are left out.
    QPointer<StartupTasks> self(this);
    const Hooks hooks = m_hooks;
    if (hooks.refreshNotificationStatus)
        co_await hooks.refreshNotificationStatus();
    if (self)
        self->note(QStringLiteral("refreshNotificationStatus"));
    if (hooks.reconcileReminders)
        co_await hooks.reconcileReminders();
    if (self)
        self->note(QStringLiteral("reconcileReminders"));
}

void StartupTasks::routeNotificationTaps() {
    if (!m_notificationTaps || !m_app)
        return;
    // The route may be called after the store is gone; the QPointer turns such a tap into a no-op.
    QPointer<AppStore> app = m_app;
    m_notificationTaps->setOnTap([app](const QString& draft) {
        if (app)
            app->setComposerDraft(draft);
    });
    // A tap that came before the route (the one that launched the app) is
    // handed over exactly once.
    if (std::optional<QString> pending = m_notificationTaps->takePendingDraft())
        m_app->setComposerDraft(pending);
    note(QStringLiteral("routeNotificationTaps"));
}

void StartupTasks::startUpdater() {
    if (m_hooks.startUpdater)
        m_hooks.startUpdater();
    note(QStringLiteral("startUpdater"));
}
