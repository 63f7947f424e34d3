#include "platform/AppPlugin.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPluginLoader>

AppPlugin::AppPlugin(Identity identity)
    : m_identity(std::move(identity)) {
    Q_ASSERT(m_identity.category);
}

AppPlugin::~AppPlugin() = default;

QString AppPlugin::defaultPluginsDirectory() {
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

QString AppPlugin::fileName(const QString& name) {
    return name + QStringLiteral(".so");
}

QObject* AppPlugin::loadPrincipal(const QString& pluginsDirectory) {
    const QMessageLogger::CategoryFunction category = m_identity.category;
    const QString name = m_identity.name;
    const QFileInfo folder(pluginsDirectory);
    if (pluginsDirectory.isEmpty() || !folder.isDir()) {
        qCCritical(category, "No plugins directory at %s — cannot load %s",
                   qUtf8Printable(pluginsDirectory), qUtf8Printable(name));
        return nullptr;
    }
    const QString path = QDir(folder.absoluteFilePath()).filePath(fileName());
    if (!QFileInfo(path).isFile()) {
        qCCritical(category, "%s missing at %s", qUtf8Printable(fileName()), qUtf8Printable(path));
        return nullptr;
    }
    if (!m_loader || m_loader->fileName() != path)
        m_loader = std::make_unique<QPluginLoader>(path);
    if (!m_loader->load()) {
        qCCritical(category,
                   "%s failed to load (dlopen): %s — check that the libraries it needs are "
                   "reachable through its run-path search list",
                   qUtf8Printable(fileName()), qUtf8Printable(m_loader->errorString()));
        return nullptr;
    }
    QObject* principal = m_loader->instance();
    if (!principal) {
        qCCritical(category, "%s principal class not found (%s)", qUtf8Printable(name),
                   qUtf8Printable(m_loader->errorString()));
        return nullptr;
    }
    return principal;
}

void AppPlugin::reportNotConforming() const {
    qCCritical(m_identity.category, "%s principal does not conform to %s",
               qUtf8Printable(m_identity.name), qUtf8Printable(m_identity.interfaceName));
}

void AppPlugin::unload() {
    if (m_loader && m_loader->isLoaded())
        m_loader->unload();
}
