#include "app/views/KolvaneWindow.h"

#include "app/AppServices.h"
#include "app/ContentModel.h"
#include "app/NotificationCenterDelegate.h"
#include "app/OnboardingProgress.h"
#include "app/StartupTasks.h"
#include "app/UpdateChecker.h"
#include "app/state/AppStore.h"
#include "app/views/ContentView.h"
#include "app/views/ShellScreens.h"
#include "app/views/ThemePalettes.h"
#include "auth/views/SignInView.h"
#include "chat/ChatStreamingStore.h"
#include "day/DayStateStore.h"
#include "platform/AppStateProvider.h"
#include "platform/Clock.h"
#include "reminders/NotificationAuthorizationStore.h"
#include "reminders/ReminderScheduler.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QMenuBar>
#include <QMessageBox>
#include <QUrl>

namespace {

Q_LOGGING_CATEGORY(lcUpdater, "com.kolvane.app.Updater")

} // namespace

KolvaneWindow::KolvaneWindow(AppServices& services, QWidget* parent)
    : QMainWindow(parent)
    , m_services(services) {
    setObjectName(QStringLiteral("KolvaneWindow"));
    setWindowTitle(QStringLiteral("Kolvane"));
    setWindowIcon(QIcon(QStringLiteral(":/app/kolvane.svg")));
    resize(1100, 760);
    setMinimumSize(360, 480);

    m_theme = std::make_unique<ThemePalettes>(services.appearance(), services.defaults());

    ShellScreens& screens = services.screens();

    m_model = std::make_unique<ContentModel>(&services.auth(), &services.appStore(),
                                             &services.onboarding(), &services.clock(),
                                             services.backendOrigin());
    ContentView::Seams seams;
    seams.onboardingRoot = [&services](QWidget* parent) -> QWidget* {
        auto* view = new SignInView(services.authScreens(), &services.urlOpener(), parent);
        view->setObjectName(QStringLiteral("OnboardingRootView"));
        return view;
    };
    seams.makeShellStores = [&services] {
        ShellStores stores;
        stores.chat = services.makeChatStreamingStore();
        stores.dayState = services.makeDayStateStore();
        stores.healthSync = &services.healthWeightSync();
        return stores;
    };
    m_content = new ContentView(*m_model, screens, std::move(seams), this);
    setCentralWidget(m_content);

    StartupTasks::Hooks hooks;
    hooks.refreshNotificationStatus = [&services] {
        return services.notificationAuthorization().refresh();
    };
    hooks.reconcileReminders = [&services] { return services.reminderScheduler().reconcile(); };
    // A click on one of the app's notices brings the window forward.
    services.setOnNotificationClicked([this] {
        if (isMinimized())
            showNormal();
        else
            show();
        raise();
        activateWindow();
    });
    hooks.startUpdater = [&services] {
        if (UpdateChecker* checker = services.updateChecker())
            checker->start();
    };
    m_startup = std::make_unique<StartupTasks>(&services.auth(), &services.appStore(),
                                               &services.localCache(), &services.images(),
                                               &services.notificationTaps(), std::move(hooks));

    QMenu* appMenu = menuBar()->addMenu(QStringLiteral("&Kolvane"));
    m_about = appMenu->addAction(tr("About Kolvane"), this, &KolvaneWindow::showAbout);
    m_about->setMenuRole(QAction::AboutRole);
    m_checkForUpdates =
        appMenu->addAction(tr("Check for Updates\u2026"), this, &KolvaneWindow::checkForUpdates);
    m_checkForUpdates->setMenuRole(QAction::ApplicationSpecificRole);
    appMenu->addSeparator();
    QAction* quit = appMenu->addAction(tr("Quit Kolvane"), qApp, &QApplication::quit);
    quit->setShortcut(QKeySequence::Quit);
    quit->setMenuRole(QAction::QuitRole);

    connect(qApp, &QGuiApplication::applicationStateChanged, this,
            &KolvaneWindow::updateScenePhase);
}

KolvaneWindow::~KolvaneWindow() {
    m_services.setOnNotificationClicked({});
}

void KolvaneWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (!m_started) {
        m_started = true;
        m_startup->run();
    }
    updateScenePhase();
}

void KolvaneWindow::hideEvent(QHideEvent* event) {
    QMainWindow::hideEvent(event);
    updateScenePhase();
}

void KolvaneWindow::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange || event->type() == QEvent::ActivationChange)
        updateScenePhase();
}

void KolvaneWindow::updateScenePhase() {
    m_model->handleScenePhaseChange(m_services.appState().state());
}

void KolvaneWindow::openArguments(const QStringList& arguments) {
    for (const QString& argument : arguments) {
        const QUrl url(argument, QUrl::StrictMode);
        if (url.isValid() && !url.scheme().isEmpty())
            m_model->handleIncomingURL(url);
    }
}

void KolvaneWindow::checkForUpdates() {
    UpdateChecker* checker = m_services.updateChecker();
    if (!checker) {
        qCInfo(lcUpdater) << "checkForUpdates ignored \u2014 updater not started";
        return;
    }
    checker->checkForUpdates();
}

void KolvaneWindow::showAbout() {
    QMessageBox::about(this, tr("About Kolvane"),
                       tr("Kolvane %1\nPlans and logs your day with an assistant.")
                           .arg(QCoreApplication::applicationVersion()));
}
