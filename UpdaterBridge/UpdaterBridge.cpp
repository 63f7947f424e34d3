/*
 * Takes the app's calls and passes checks on to the updater made at the first start. That updater
 * holds a pointer to m_host and a callback to feedURL(), so a host set later takes effect without
 * a new start.
 */
#include "UpdaterBridge.h"

#include "AppcastUpdater.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QThread>

namespace {
Q_LOGGING_CATEGORY(lcBridge, "com.kolvane.app.UpdaterBridge")
}

UpdaterBridge::UpdaterBridge() {
    checkThread(__LINE__);
}

UpdaterBridge::~UpdaterBridge() = default;

void UpdaterBridge::checkThread(int line) const {
    const QCoreApplication* app = QCoreApplication::instance();
    // A call from another thread is only logged and still goes on. Without an application object
    // there is no GUI thread to compare with.
    if (app && QThread::currentThread() != app->thread())
        qCWarning(lcBridge, "UpdaterBridge/UpdaterBridge.cpp:%d called off the GUI thread", line);
}

void UpdaterBridge::setHost(Host host) {
    checkThread(__LINE__);
    m_host = std::move(host);
}

void UpdaterBridge::startUpdaterWithFeedURL(const QString& feedURL) {
    checkThread(__LINE__);
    if (m_controller)
        return;
    m_feedOverride = feedURL;
    m_controller = std::make_unique<AppcastUpdater>(&m_host, [this] { return this->feedURL(); });
}

void UpdaterBridge::checkForUpdates() {
    checkThread(__LINE__);
    if (m_controller)
        m_controller->checkForUpdates();
}

std::optional<QString> UpdaterBridge::feedURL() const {
    checkThread(__LINE__);
    // The updater is created even for an empty feed; its checks then fail with the message that no
    // feed is set.
    if (m_feedOverride.isEmpty())
        return std::nullopt;
    return m_feedOverride;
}
