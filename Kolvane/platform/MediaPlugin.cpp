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
    : m_pluginsDirectory(std::move(pluginsDirectory))
    , m_plugin({kName, QStringLiteral("MediaBridging"), lcMedia}) {}

MediaPlugin& MediaPlugin::shared() {
    static MediaPlugin plugin;
    return plugin;
}

MediaBridging* MediaPlugin::bridge() {
    if (m_tried)
        return m_bridge;
    m_tried = true;
    // A failure is logged on the way, once: it is not tried again.
    m_bridge = m_plugin.load<MediaBridging>(m_pluginsDirectory);
    if (m_bridge)
        qCInfo(lcMedia, "MediaBridge loaded");
    return m_bridge;
}
