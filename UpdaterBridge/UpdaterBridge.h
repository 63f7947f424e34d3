#pragma once

#include "platform/UpdaterBridging.h"

#include <QObject>
#include <QString>

#include <memory>
#include <optional>

class AppcastUpdater;

// The plug-in's one object, created by the app with its plain constructor.
// The first start keeps the feed and creates the updater; later starts are
// ignored whole. A check before the start does nothing.
class UpdaterBridge : public QObject, public UpdaterBridging {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID UpdaterBridging_iid FILE "UpdaterBridge.json")
    Q_INTERFACES(UpdaterBridging)

public:
    UpdaterBridge();
    ~UpdaterBridge() override;

    void setHost(Host host) override;
    void startUpdaterWithFeedURL(const QString& feedURL) override;
    void checkForUpdates() override;

    // The feed the updater reads: the one given at the start, or nothing when
    // that was empty.
    std::optional<QString> feedURL() const;

private:
    // Every entry expects the GUI thread; a call from elsewhere is reported.
    void checkThread(int line) const;

    std::unique_ptr<AppcastUpdater> m_controller;
    QString m_feedOverride;
    Host m_host;
};
