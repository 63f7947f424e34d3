#pragma once

#include <QLoggingCategory>
#include <QObject>
#include <QString>

#include <memory>

class QPluginLoader;

// One of the app's own plug-ins: a Qt plugin that the app loads by path from
// its plugins folder at run time and never links, reached only through the
// interface both sides build against (an interface id of
// Q_DECLARE_INTERFACE). Every failure on the way is logged as critical in
// the owner's category and swallowed; a later load tries again. GUI thread
// only.
class AppPlugin {
public:
    struct Identity {
        QString name;          // its file is "<name>.so"; the log names it so
        QString interfaceName; // what it must implement, as the log names it
        QMessageLogger::CategoryFunction category = nullptr; // where failures go
    };

    explicit AppPlugin(Identity identity);
    // Leaves a loaded plug-in loaded: what it made may outlive this object.
    ~AppPlugin();
    AppPlugin(const AppPlugin&) = delete;
    AppPlugin& operator=(const AppPlugin&) = delete;

    // pluginsDirectoryFor the running executable's folder.
    static QString defaultPluginsDirectory();
    // "plugins" beside an executable in `applicationDirectory`, or
    // "../lib/kolvane/plugins" (installed), whichever exists; else, for an
    // executable inside the build tree, the build tree's plugins folder; else
    // "plugins" beside it (missing, so the plug-in is not loaded).
    static QString pluginsDirectoryFor(const QString& applicationDirectory);

    // The file name of the plug-in called `name` inside the plugins folder,
    // and this one's.
    static QString fileName(const QString& name);
    QString fileName() const { return fileName(m_identity.name); }
    const Identity& identity() const { return m_identity; }

    // Loads the plug-in from `pluginsDirectory` and returns its object as
    // `Interface`, or null when there is none (logged). Loading it again
    // returns the same object.
    template <class Interface>
    Interface* load(const QString& pluginsDirectory) {
        QObject* principal = loadPrincipal(pluginsDirectory);
        if (!principal)
            return nullptr;
        auto* conforming = qobject_cast<Interface*>(principal);
        if (!conforming)
            reportNotConforming();
        return conforming;
    }

    // Unloads the plug-in, which deletes its object; nothing it made may be
    // left.
    void unload();

private:
    QObject* loadPrincipal(const QString& pluginsDirectory);
    void reportNotConforming() const;

    Identity m_identity;
    std::unique_ptr<QPluginLoader> m_loader;
};

// A plug-in that gives the app one entry of type `Interface`, loaded on the
// first call to entry(). A failure is logged once on the way, in the
// plug-in's category, and not tried again. The plug-in stays loaded to the
// end of the process, as what it made may live that long. GUI thread only.
template <class Interface>
class OnDemandPlugin {
public:
    OnDemandPlugin(AppPlugin::Identity identity, QString pluginsDirectory)
        : m_pluginsDirectory(std::move(pluginsDirectory))
        , m_plugin(std::move(identity)) {}

    // The plug-in's entry, loaded on the first call; null without the
    // plug-in.
    Interface* entry() {
        if (m_tried)
            return m_entry;
        m_tried = true;
        m_entry = m_plugin.template load<Interface>(m_pluginsDirectory);
        if (m_entry)
            qCInfo(m_plugin.identity().category, "%s loaded",
                   qUtf8Printable(m_plugin.identity().name));
        return m_entry;
    }
    // Whether a call to entry() has loaded it.
    bool isLoaded() const { return m_entry != nullptr; }
    const QString& pluginsDirectory() const { return m_pluginsDirectory; }

private:
    QString m_pluginsDirectory;
    AppPlugin m_plugin;
    bool m_tried = false;
    Interface* m_entry = nullptr;
};
