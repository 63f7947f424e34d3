#include "app/views/KolvaneWindow.h"

#include "app/AppIconMatchDisclaimer.h"
#include "app/AppServices.h"
#include "app/ContentModel.h"
#include "app/NotificationCenterDelegate.h"
#include "app/StartupTasks.h"
#include "app/UpdateChecker.h"
#include "app/state/AppStore.h"
#include "app/views/ChatShell.h"
#include "app/views/ContentView.h"
#include "app/views/ShellSheets.h"
#include "app/views/ThemePalettes.h"
#include "app/views/VoiceOverlays.h"
#include "auth/AuthScreens.h"
#include "auth/views/SignInView.h"
#include "chat/ChatStreamingStore.h"
#include "day/CoachMarkStore.h"
#include "day/DayStateStore.h"
#include "onboarding/OnboardingCoordinator.h"
#include "onboarding/OnboardingScreens.h"
#include "onboarding/views/OnboardingRootView.h"
#include "platform/AppStateProvider.h"
#include "platform/Clock.h"
#include "platform/UserDefaults.h"
#include "reminders/NotificationAuthorizationStore.h"
#include "reminders/ReminderScheduler.h"
#include "shell/ShellScreens.h"
#include "shell/WindowHost.h"
#include "ui/Appearance.h"
#include "ui/MessageSheet.h"
#include "ui/SheetOverlay.h"
#include "ui/TransientBanner.h"
#include "voice/RealtimeVoiceCoordinator.h"
#include "voice/VoiceRecorderStore.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDataStream>
#include <QDialog>
#include <QEvent>
#include <QGuiApplication>
#include <QLayout>
#include <QLoggingCategory>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <optional>

namespace {

Q_LOGGING_CATEGORY(lcUpdater, "com.kolvane.app.Updater")

// The place and size a saved geometry gives the window itself (without a
// frame), when it was left neither maximised nor full screen.
std::optional<QRect> savedNormalGeometry(const QByteArray& saved) {
    QDataStream stream(saved);
    stream.setVersion(QDataStream::Qt_4_0);
    quint32 magic = 0;
    quint16 major = 0;
    quint16 minor = 0;
    QRect frame;
    QRect normal;
    qint32 screen = 0;
    quint8 maximized = 0;
    quint8 fullScreen = 0;
    stream >> magic >> major >> minor >> frame >> normal >> screen >> maximized >> fullScreen;
    if (stream.status() != QDataStream::Ok || magic != 0x1D9D0CB || major < 1 || maximized ||
        fullScreen || !normal.isValid())
        return std::nullopt;
    return normal;
}

} // namespace

KolvaneWindow::KolvaneWindow(AppServices& services, QWidget* parent)
    : KolvaneWindow(services.defaults(), services.appearance(), parent) {
    attach(services);
}

KolvaneWindow::KolvaneWindow(UserDefaults& defaults, Appearance& appearance, QWidget* parent)
    : QMainWindow(parent)
    , m_defaults(defaults) {
    setObjectName(QStringLiteral("KolvaneWindow"));
    setWindowTitle(QStringLiteral("Kolvane"));
    setMinimumSize(360, 480);
    // The size and place the window had when it last closed, as a desktop
    // document window keeps them.
    const std::optional<QByteArray> saved = defaults.dataValue(QString::fromLatin1(geometryKey));
    if (saved && restoreGeometry(*saved)) {
        // Restoring reckons with a title bar above the window, and moves a
        // window whose top lies within one of the screen's top down by its
        // height; on a display with no window manager there is none, and
        // the window would come back lower at every start. One that fits a
        // screen goes back exactly where it was.
        const std::optional<QRect> normal = savedNormalGeometry(*saved);
        const QList<QScreen*> screens = QGuiApplication::screens();
        if (normal && std::any_of(screens.cbegin(), screens.cend(), [&](const QScreen* screen) {
                return screen->availableGeometry().contains(*normal);
            }))
            setGeometry(*normal);
    } else {
        // On a screen too small for the first size, the window opens
        // maximised, which the window manager fits to the screen with its
        // frame: the size alone would leave the chat column and the
        // composer past the screen's edge.
        const QSize first(1100, 760);
        const QSize fitted = first.boundedTo(screen()->availableSize());
        resize(fitted);
        if (fitted != first)
            setWindowState(windowState() | Qt::WindowMaximized);
    }

    m_theme = std::make_unique<ThemePalettes>(appearance, defaults);
    m_earlySplash = ContentView::makeSplash(this);
    setCentralWidget(m_earlySplash);
}

void KolvaneWindow::attach(AppServices& services) {
    Q_ASSERT(!m_services && &services.defaults() == &m_defaults);
    m_services = &services;
    // The menu bar comes with the root view: the splash before it is the
    // screen background alone, with no text to set up fonts for.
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
    // The menu bar and its menus follow the scheme the app shows, even where
    // the desktop's own palette stays light.
    applyMenuBarScheme();
    connect(&Appearance::current(), &Appearance::colorSchemeChanged, this,
            &KolvaneWindow::applyMenuBarScheme);

    ShellScreens& screens = services.screens();

    m_model = std::make_unique<ContentModel>(&services.auth(), &services.appStore(),
                                             &services.onboarding(), &services.clock(),
                                             services.backendOrigin());
    // A "kolvane:" link that is no sign-in link ends the pending browser
    // sign-in (connecting Google).
    m_model->setWebAuthenticationSession(&services.webAuthentication());
    ContentView::Seams seams;
    seams.onboardingRoot = [&services](QWidget* parent) -> QWidget* {
        return new OnboardingRootView(
            services.onboardingScreens().root(),
            [&services](QWidget* host) -> QWidget* {
                return new SignInView(services.authScreens().signIn(), &services.urlOpener(), host);
            },
            parent);
    };
    seams.makeShellStores = [&services] { return services.makeShellStores(); };
    // The areas' parts that live with the window (the scales' weigh-in)
    // present their sheets as the window does and wait while it is busy.
    m_windowHost = new WindowHost(
        &KolvaneWindow::presentLayerSheet,
        [&services](QWidget* parent) { return windowBusy(services, parent); }, this);
    for (const ShellScreens::WindowPart& part : screens.windowParts())
        part(*m_windowHost);
    for (const WindowHost::Layer& layer : m_windowHost->layers())
        seams.overlays.push_back(layer);
    // The dictation indicators over whatever fills the window.
    seams.overlays.push_back([&services](QWidget* parent) {
        return makeRecordingPillOverlay(services.voiceRecorderStore(), services.appStore(), parent);
    });
    seams.overlays.push_back([&services](QWidget* parent) {
        QPointer<ContentView> content = qobject_cast<ContentView*>(parent);
        const auto chatInColumn = [content] {
            ChatShell* shell = content ? content->shell() : nullptr;
            return shell && shell->inSplitLayout();
        };
        return makeRealtimeMicOverlay(services.realtimeVoice(), services.appStore(), chatInColumn,
                                      parent);
    });
    m_content = new ContentView(*m_model, screens, std::move(seams), this);
    // The root view takes the early splash's place (which then goes).
    m_earlySplash = nullptr;
    setCentralWidget(m_content);
    connect(m_model.get(), &ContentModel::scenePhaseChanged, m_windowHost,
            &WindowHost::scenePhaseChanged);

    StartupTasks::Hooks hooks;
    hooks.refreshNotificationStatus = [&services] {
        return services.notificationAuthorization().refresh();
    };
    // Signing out discards a push-to-talk recording.
    hooks.cancelRecording = [&services]() -> QCoro::Task<> {
        co_await services.voiceRecorderStore().cancel();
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
    hooks.startUpdater = [this, &services] {
        if (UpdateChecker* checker = services.updateChecker()) {
            checker->setNotifier(
                [this](const QString& text) { presentMessage(tr("Check for Updates"), text); });
            checker->start();
        }
    };
    m_startup = std::make_unique<StartupTasks>(&services.auth(), &services.appStore(),
                                               &services.localCache(), &services.images(),
                                               &services.notificationTaps(), std::move(hooks));

    connect(qApp, &QGuiApplication::applicationStateChanged, this,
            &KolvaneWindow::updateScenePhase);
    // The rest of the start-up work waits for the first screen after the
    // splash, so that the splash covers no more than the session's read.
    connect(m_content, &ContentView::contentPainted, this, &KolvaneWindow::runAfterFirstScreen);

    if (isVisible()) {
        // The window shows its splash already: the root view takes its place
        // at once, laid out, and reads the session under it.
        menuBar()->show();
        m_content->show();
        layout()->activate();
        m_content->layout()->activate();
        m_content->continueFromShownSplash();
        startUp();
        updateScenePhase();
    }
    openArguments(std::exchange(m_pendingArguments, {}));
}

QDialog* KolvaneWindow::presentLayerSheet(QWidget* parent, QWidget* sheet, const QString& name,
                                          QSize size) {
    auto* content = qobject_cast<ContentView*>(parent);
    ChatShell* shell = content ? content->shell() : nullptr;
    if (shell && shell->sheets())
        return shell->sheets()->present(sheet, name, size);
    return SheetOverlay::install(parent)->push(sheet, name, size);
}

bool KolvaneWindow::windowBusy(AppServices& services, QWidget* parent) {
    using Recorder = VoiceRecorderStore::State::Kind;
    const Recorder recorder = services.voiceRecorderStore().state().kind;
    if (recorder == Recorder::preparing || recorder == Recorder::recording ||
        recorder == Recorder::paused)
        return true;
    if (services.realtimeVoice().phase() != RealtimeVoiceCoordinator::Phase::idle)
        return true;
    if (QGuiApplication::mouseButtons() != Qt::NoButton)
        return true;
    for (const SheetOverlay* overlay : parent->findChildren<SheetOverlay*>()) {
        if (overlay->top())
            return true;
    }
    // A timed notice (a recording or transcription that failed) is waited
    // for; a reply that is ready stays until the user turns to it, and holds
    // nothing back.
    for (const TransientBanner* notice : parent->findChildren<TransientBanner*>()) {
        if (notice->isVisible() && notice->fields().icon != QLatin1String("bubble.left.fill"))
            return true;
    }
    const QWidget* toast = parent->findChild<QWidget*>(QStringLiteral("barcodeToast"));
    return toast && toast->isVisible();
}

KolvaneWindow::~KolvaneWindow() {
    saveWindowGeometry();
    if (m_services)
        m_services->setOnNotificationClicked({});
}

void KolvaneWindow::saveWindowGeometry() {
    m_defaults.setData(QString::fromLatin1(geometryKey), saveGeometry());
}

void KolvaneWindow::closeEvent(QCloseEvent* event) {
    saveWindowGeometry();
    QMainWindow::closeEvent(event);
}

void KolvaneWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (m_services && !m_started)
        startUp();
    updateScenePhase();
}

void KolvaneWindow::startUp() {
    m_started = true;
    // The stored session is read before the first frame of the root view,
    // which then shows what it routes to.
    m_startup->runBeforeFirstFrame();
    // Off screen nothing is painted: the rest follows on the next turn.
    if (testAttribute(Qt::WA_DontShowOnScreen))
        QTimer::singleShot(0, this, &KolvaneWindow::runAfterFirstScreen);
}

void KolvaneWindow::runAfterFirstScreen() {
    if (m_afterFirstScreenRun || !m_startup)
        return;
    m_afterFirstScreenRun = true;
    // After the new screen's fade has started, so that the work comes
    // between two of its frames rather than before the first one.
    QTimer::singleShot(0, this, [this] {
        // The icons the desktop shows for the app and its window, which
        // load the icon-engine plug-in, are none of the first screen.
        QGuiApplication::setWindowIcon(AppIconMatchDisclaimer::appIcon());
        setWindowIcon(QIcon(QStringLiteral(":/app/kolvane.svg")));
        m_startup->runAfterFirstFrame();
    });
}

bool KolvaneWindow::event(QEvent* event) {
    const bool handled = QMainWindow::event(event);
    if (event->type() == QEvent::Paint && !m_firstFramePainted) {
        m_firstFramePainted = true;
        // A session read that stays on the splash (it should not) does not
        // hold the rest of the start-up back for good.
        QTimer::singleShot(2000, this, &KolvaneWindow::runAfterFirstScreen);
        QTimer::singleShot(0, this, &KolvaneWindow::firstFramePainted);
    }
    return handled;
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
    if (m_services)
        m_model->handleScenePhaseChange(m_services->appState().state());
}

void KolvaneWindow::openArguments(const QStringList& arguments) {
    if (!m_model) {
        m_pendingArguments += arguments;
        return;
    }
    for (const QString& argument : arguments) {
        const QUrl url(argument, QUrl::StrictMode);
        if (url.isValid() && !url.scheme().isEmpty())
            m_model->handleIncomingURL(url);
    }
}

void KolvaneWindow::checkForUpdates() {
    UpdateChecker* checker = m_services ? m_services->updateChecker() : nullptr;
    if (!checker) {
        qCInfo(lcUpdater) << "checkForUpdates ignored \u2014 updater not started";
        return;
    }
    // What the check finds shows as a sheet in this window, not a box of
    // its own.
    checker->setNotifier(
        [this](const QString& text) { presentMessage(tr("Check for Updates"), text); });
    checker->checkForUpdates();
}

void KolvaneWindow::showAbout() {
    presentMessage(tr("About Kolvane"), tr("Kolvane %1\nPlans and logs your day with an assistant.")
                                            .arg(QCoreApplication::applicationVersion()));
}

QDialog* KolvaneWindow::presentMessage(const QString& title, const QString& text) {
    if (m_messageSheet)
        m_messageSheet->close();
    auto* sheet = new MessageSheet(title, text);
    const QString name = QStringLiteral("MessageSheetPanel");
    ChatShell* shell = m_content ? m_content->shell() : nullptr;
    QDialog* panel = nullptr;
    if (shell && shell->sheets() && shell->isVisible())
        panel = shell->sheets()->present(sheet, name);
    else if (QWidget* host = centralWidget())
        panel = SheetOverlay::install(host)->push(sheet, name);
    else
        panel = SheetOverlay::present(sheet, this, name);
    connect(sheet, &MessageSheet::closeRequested, panel, &QDialog::close);
    m_messageSheet = panel;
    return panel;
}

void KolvaneWindow::applyMenuBarScheme() {
    if (!m_services)
        return;
    const QPalette palette = ThemePalettes::palette(Appearance::current().colorScheme());
    menuBar()->setPalette(palette);
    for (QMenu* menu : menuBar()->findChildren<QMenu*>())
        menu->setPalette(palette);
}
