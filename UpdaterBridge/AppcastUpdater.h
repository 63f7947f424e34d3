#pragma once

#include "platform/UpdaterBridging.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;

// The plug-in's updater: on a user-initiated check it reads the appcast feed,
// compares the newest release with the running version and, when it is
// newer, opens that release's download page (https only) through the host's
// URL opener. It downloads nothing else and runs nothing. One check at a
// time: a check asked for while one runs is answered by that one.
class AppcastUpdater : public QObject {
    Q_OBJECT

public:
    // Largest feed read; a longer answer fails the check.
    static constexpr qint64 maxFeedBytes = 1 << 20;
    static constexpr int transferTimeoutMs = 30000;

    // `host` is read at each check (the app may hand over a new one);
    // `feedURL` answers the feed to read, nothing meaning that no feed is set.
    AppcastUpdater(const UpdaterBridging::Host* host,
                   std::function<std::optional<QString>()> feedURL, QObject* parent = nullptr);
    ~AppcastUpdater() override;

    void checkForUpdates();

private:
    void finish(QNetworkReply* reply);
    void report(UpdateCheckResult result);

    const UpdaterBridging::Host* m_host;
    std::function<std::optional<QString>()> m_feedURL;
    QNetworkAccessManager* m_network;
    QPointer<QNetworkReply> m_inFlight;
};
