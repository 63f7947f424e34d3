/*
 * Passes one name both to the file-name helper and to the on-demand loader, and builds the
 * process's shared instance on the first call to shared().
 */
#include "platform/MediaPlugin.h"

#include <QLoggingCategory>

namespace {
Q_LOGGING_CATEGORY(lcMedia, "com.kolvane.app.Media")

const QString kName = QStringLiteral("MediaBridge");
} // namespace

QString MediaPlugin::fileName() {
    return AppPlugin::fileName(kName);
}

MediaPlugin::MediaPlugin(QString pluginsDirectory)
    : m_plugin({kName, QStringLiteral("MediaBridging"), lcMedia}, std::move(pluginsDirectory)) {}

MediaPlugin& MediaPlugin::shared() {
    static MediaPlugin plugin;
    return plugin;
}
