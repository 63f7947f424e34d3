#pragma once

#include "app/UpdateChecker.h"
#include "platform/AppPlugin.h"
#include "platform/UpdaterBridging.h"

#include <QObject>
#include <QString>

#include <functional>

class URLOpener;

// Loads the update plug-in once per process from the app's plugins folder
// and talks to it only through UpdaterBridging. The app never links the
// plug-in, and works without it: every failure on the way is logged in the
// "Updater" category and swallowed, and a later start tries again.
// GUI thread only.
class UpdateLoader : public QObject, public UpdateChecker {
    Q_OBJECT

public:
    struct Settings {
        QString pluginsDirectory; // the folder that holds the plug-in file
        QString feedURL;          // the appcast feed handed to the plug-in
        QString currentVersion;   // the running app's version
    };

    // The plug-in's file name inside the plugins folder.
    static QString pluginFileName();
    // "plugins" beside the executable or "../lib/kolvane/plugins" (installed)
    // when it exists, else the build tree's plugins folder.
    static QString defaultPluginsDirectory();
    // The compiled-in appcast feed.
    static QString defaultFeedURL();
    // The running app's version: the application's, else the compiled-in one.
    static QString defaultVersion();

    // `opener` opens the download page; `notify` tells the user the outcome of
    // a check (the window presents it; without it the outcome is only logged).
    UpdateLoader(Settings settings, URLOpener* opener, Notifier notify = {},
                 QObject* parent = nullptr);
    ~UpdateLoader() override;

    // Loads and starts the plug-in, unless it is already running.
    void start() override;
    // Runs a user-initiated check through the plug-in; only logged when the
    // plug-in is not running. What "Check for Updates…" calls.
    void checkForUpdates() override;
    void setNotifier(Notifier notify) override { m_notify = std::move(notify); }

    bool isRunning() const { return m_bridge != nullptr; }
    const Settings& settings() const { return m_settings; }

    // What the user is told about one check.
    static QString message(const UpdateCheckResult& result, const QString& currentVersion);

private:
    void report(const UpdateCheckResult& result);

    Settings m_settings;
    URLOpener* m_opener;
    Notifier m_notify;
    AppPlugin m_plugin;
    UpdaterBridging* m_bridge = nullptr;
};
