/*
 * Loads the update plug-in, starts it with a feed address and turns the outcome of its checks into
 * log lines and a sentence for the user. start() has to succeed before checkForUpdates() reaches
 * the plug-in; after that, results come back through the host callback into report(), which logs
 * them, builds the text with message() and passes it to the notifier. A non-null m_bridge is what
 * marks the plug-in as running.
 */
#include "app/UpdateLoader.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QPointer>

namespace {
Q_LOGGING_CATEGORY(lcUpdater, "com.kolvane.app.Updater")

const QString kPluginName = QStringLiteral("UpdaterBridge");
} // namespace

QString UpdateLoader::pluginFileName() {
    return AppPlugin::fileName(kPluginName);
}

QString UpdateLoader::defaultPluginsDirectory() {
    return AppPlugin::defaultPluginsDirectory();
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
    , m_notify(std::move(notify))
    , m_plugin({kPluginName, QStringLiteral("UpdaterBridging"), lcUpdater}) {}

UpdateLoader::~UpdateLoader() {
    // The plug-in's object lives as long as its loader, which the app keeps
    // to the end: unloading deletes it, so that nothing of it outlives the app.
    m_bridge = nullptr;
    m_plugin.unload();
}

void UpdateLoader::start() {
    if (m_bridge)
        return;
    // Each failure on the way is logged in this category.
    auto* bridge = m_plugin.load<UpdaterBridging>(m_settings.pluginsDirectory);
    // m_bridge stays null after a failed load, so the next start() goes through the loading again.
    if (!bridge)
        return;
    m_bridge = bridge;
    // A result that arrives after this loader is gone is dropped by the QPointer check.
    QPointer<UpdateLoader> self(this);
    bridge->setHost({m_settings.currentVersion, m_opener, [self](const UpdateCheckResult& result) {
                         if (self)
                             self->report(result);
                     }});
    // The host is set before this call, so a result that comes during the start already has
    // somewhere to go.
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
        // Both versions go into one arg() call, which fills %1 and %2 in a single pass: with 2.1
        // found and 2.0 running it reads "Kolvane 2.1 is available (you have 2.0)."
        return tr("Kolvane %1 is available (you have %2).")
            .arg(result.latestVersion, currentVersion);
    case UpdateCheckResult::Outcome::upToDate:
        return tr("You're up to date: Kolvane %1 is the newest version.").arg(currentVersion);
    case UpdateCheckResult::Outcome::failed:
        // Failures share the closing text with any outcome value not handled above; the detail
        // goes to the log, not to the user.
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
    // The window tells the user in a sheet of its own; without one the
    // outcome stays in the log above.
    if (m_notify)
        m_notify(text);
}
