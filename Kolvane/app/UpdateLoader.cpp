#include "app/UpdateLoader.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QPluginLoader>
#include <QPointer>

namespace {
Q_LOGGING_CATEGORY(lcUpdater, "com.kolvane.app.Updater")
}

QString UpdateLoader::pluginFileName() {
    return QStringLiteral("UpdaterBridge.so");
}

QString UpdateLoader::defaultPluginsDirectory() {
    const QDir app(QCoreApplication::applicationDirPath());
    // Beside the executable, then where the install puts it, then the build
    // tree's folder (running from the build tree).
    for (const QString& candidate : {app.filePath(QStringLiteral("plugins")),
                                     app.filePath(QStringLiteral("../lib/kolvane/plugins"))}) {
        if (QFileInfo(candidate).isDir())
            return QDir::cleanPath(candidate);
    }
    return QStringLiteral(KOLVANE_BUILD_PLUGINS_DIR);
}

QString UpdateLoader::defaultFeedURL() {
    return QStringLiteral(KOLVANE_UPDATE_FEED_URL);
}

QString UpdateLoader::defaultVersion() {
    const QString version = QCoreApplication::applicationVersion();
    return version.isEmpty() ? QStringLiteral(KOLVANE_APP_VERSION) : version;
}

UpdateLoader::UpdateLoader(Settings settings, URLOpener* opener, Notifier notify, QObject* parent)
    : QObject(parent)
    , m_settings(std::move(settings))
    , m_opener(opener)
    , m_notify(std::move(notify)) {}

UpdateLoader::~UpdateLoader() {
    // The plug-in's object lives as long as its loader, which the app keeps
    // to the end: unloading deletes it, so that nothing of it outlives the app.
    m_bridge = nullptr;
    if (m_loader && m_loader->isLoaded())
        m_loader->unload();
}

void UpdateLoader::start() {
    if (m_bridge)
        return;
    const QFileInfo folder(m_settings.pluginsDirectory);
    if (m_settings.pluginsDirectory.isEmpty() || !folder.isDir()) {
        qCCritical(lcUpdater, "No plugins directory at %s — cannot load UpdaterBridge",
                   qUtf8Printable(m_settings.pluginsDirectory));
        return;
    }
    const QString path = QDir(folder.absoluteFilePath()).filePath(pluginFileName());
    if (!QFileInfo(path).isFile()) {
        qCCritical(lcUpdater, "%s missing at %s", qUtf8Printable(pluginFileName()),
                   qUtf8Printable(path));
        return;
    }
    if (!m_loader || m_loader->fileName() != path) {
        delete m_loader;
        m_loader = new QPluginLoader(path, this);
    }
    if (!m_loader->load()) {
        qCCritical(lcUpdater,
                   "%s failed to load (dlopen): %s — check that the libraries it needs are "
                   "reachable through its run-path search list",
                   qUtf8Printable(pluginFileName()), qUtf8Printable(m_loader->errorString()));
        return;
    }
    QObject* principal = m_loader->instance();
    if (!principal) {
        qCCritical(lcUpdater, "UpdaterBridge principal class not found (%s)",
                   qUtf8Printable(m_loader->errorString()));
        return;
    }
    auto* bridge = qobject_cast<UpdaterBridging*>(principal);
    if (!bridge) {
        qCCritical(lcUpdater, "UpdaterBridge principal does not conform to UpdaterBridging");
        return;
    }
    m_bridge = bridge;
    QPointer<UpdateLoader> self(this);
    bridge->setHost({m_settings.currentVersion, m_opener, [self](const UpdateCheckResult& result) {
                         if (self)
                             self->report(result);
                     }});
    bridge->startUpdaterWithFeedURL(m_settings.feedURL);
    qCInfo(lcUpdater, "UpdaterBridge started");
}

void UpdateLoader::checkForUpdates() {
    if (!m_bridge) {
        qCInfo(lcUpdater, "checkForUpdates ignored — updater not started");
        return;
    }
    m_bridge->checkForUpdates();
}

QString UpdateLoader::message(const UpdateCheckResult& result, const QString& currentVersion) {
    switch (result.outcome) {
    case UpdateCheckResult::Outcome::updateAvailable:
        if (result.downloadPageOpened)
            return tr("Kolvane %1 is available (you have %2). Its download page is open in "
                      "your browser.")
                .arg(result.latestVersion, currentVersion);
        return tr("Kolvane %1 is available (you have %2).")
            .arg(result.latestVersion, currentVersion);
    case UpdateCheckResult::Outcome::upToDate:
        return tr("You're up to date: Kolvane %1 is the newest version.").arg(currentVersion);
    case UpdateCheckResult::Outcome::failed:
        break;
    }
    return tr("Couldn't check for updates. Try again later.");
}

void UpdateLoader::report(const UpdateCheckResult& result) {
    if (result.outcome == UpdateCheckResult::Outcome::failed)
        qCWarning(lcUpdater, "update check failed: %s", qUtf8Printable(result.detail));
    else
        qCInfo(lcUpdater, "update check: newest %s, running %s",
               qUtf8Printable(result.latestVersion), qUtf8Printable(m_settings.currentVersion));
    const QString text = message(result, m_settings.currentVersion);
    if (m_notify) {
        m_notify(text);
        return;
    }
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    auto* box =
        new QMessageBox(QMessageBox::Information, tr("Check for Updates"), text, QMessageBox::Ok);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}
