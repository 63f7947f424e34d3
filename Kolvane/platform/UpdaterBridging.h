#pragma once

#include <QObject>
#include <QString>
#include <QUrl>
#include <QtPlugin>

#include <functional>

class URLOpener;

// What one update check found.
struct UpdateCheckResult {
    enum class Outcome {
        updateAvailable, // a newer version is published
        upToDate,        // the newest published version is not newer than the running one
        failed           // the feed could not be read or understood
    };

    Outcome outcome = Outcome::failed;
    QString latestVersion; // the newest version in the feed, when there was one
    QUrl downloadPage;     // its download page, only when it is an https address
    bool downloadPageOpened = false;
    QString detail; // why a check failed, for the log
};

// The contract between the app and its update plug-in, which the app loads at
// run time and never links. Both sides build against this header; the
// plug-in's object passes qobject_cast to it only when it implements this
// interface id. The plug-in never downloads or runs code: a check reads the
// feed, and when a newer version exists it opens that version's download page
// in the browser and reports what it found.
//
// Every entry is called on the GUI thread.
class UpdaterBridging {
public:
    // What the plug-in reaches of the app. The opener must outlive the plug-in.
    struct Host {
        QString currentVersion;                               // the running app's version
        URLOpener* opener = nullptr;                          // opens the download page
        std::function<void(const UpdateCheckResult&)> report; // the outcome of each check
    };

    virtual ~UpdaterBridging() = default;

    // Given once, before the start.
    virtual void setHost(Host host) = 0;
    // Starts the updater with the app's feed. The first call keeps the feed;
    // later calls do nothing. An empty feed means there is none.
    virtual void startUpdaterWithFeedURL(const QString& feedURL) = 0;
    // Runs one user-initiated check; nothing before a start.
    virtual void checkForUpdates() = 0;
};

#define UpdaterBridging_iid "com.kolvane.app.UpdaterBridging/1.0"
Q_DECLARE_INTERFACE(UpdaterBridging, UpdaterBridging_iid)
