/*
 * Finds the plugins folder and loads one plug-in from it through QPluginLoader. loadPrincipal()
 * checks the folder, the file, the load and the root object in that order, so the log names the
 * first step that failed. The load() template calls it, casts the result and uses
 * reportNotConforming() when the cast fails.
 */
#include "platform/AppPlugin.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPluginLoader>

AppPlugin::AppPlugin(Identity identity)
    : m_identity(std::move(identity)) {
    Q_ASSERT(m_identity.category);
}

// Defined here, where QPluginLoader is a complete type, as the unique_ptr member needs that to
// delete it.
AppPlugin::~AppPlugin() = default;

QString AppPlugin::defaultPluginsDirectory() {
    return pluginsDirectoryFor(QCoreApplication::applicationDirPath());
}

QString AppPlugin::pluginsDirectoryFor(const QString& applicationDirectory) {
    const QDir app(applicationDirectory);
    const QString beside = QDir::cleanPath(app.filePath(QStringLiteral("plugins")));
    // Beside the executable, then where the install puts it.
    for (const QString& candidate :
         {beside, QDir::cleanPath(app.filePath(QStringLiteral("../lib/kolvane/plugins")))}) {
        if (QFileInfo(candidate).isDir())
            return candidate;
    }
    // The build tree's folder serves only a binary that runs from that build
    // tree: a copy installed or moved elsewhere never loads code from a path
    // that was fixed when it was built (which may be gone, or someone else's).
    const QString buildTree = QFileInfo(QStringLiteral(KOLVANE_BUILD_TREE_DIR)).canonicalFilePath();
    const QString running = QFileInfo(applicationDirectory).canonicalFilePath();
    // canonicalFilePath() is empty for a path that does not exist, and an empty build tree would
    // turn the prefix into "/", which every absolute path starts with. The added slash keeps
    // /src/build2 from passing as inside /src/build.
    if (!buildTree.isEmpty() && !running.isEmpty() &&
        (running == buildTree || running.startsWith(buildTree + QLatin1Char('/'))))
        return QStringLiteral(KOLVANE_BUILD_PLUGINS_DIR);
    return beside;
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
    // The loader is kept while its file name equals the path, so repeated calls go through the
    // same one. Replacing it does not unload the earlier library, since destroying a QPluginLoader
    // leaves its plug-in in memory.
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
    // There is no loader until loadPrincipal() has found a plug-in file, so unloading before that
    // does nothing.
    if (m_loader && m_loader->isLoaded())
        m_loader->unload();
}
