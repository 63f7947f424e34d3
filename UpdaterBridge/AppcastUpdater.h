#pragma once

#include "platform/UpdaterBridging.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <chrono>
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
    // The longest a whole check may take, however the feed trickles in.
    static constexpr std::chrono::milliseconds defaultCheckDeadline{30000};

    // `host` is read at each check (the app may hand over a new one);
    // `feedURL` answers the feed to read, nothing meaning that no feed is set.
    AppcastUpdater(const UpdaterBridging::Host* host,
                   std::function<std::optional<QString>()> feedURL, QObject* parent = nullptr);
    ~AppcastUpdater() override;

    void checkForUpdates();
    // Replaces the deadline of later checks.
    void setCheckDeadline(std::chrono::milliseconds deadline) { m_checkDeadline = deadline; }

private:
    void finish(QNetworkReply* reply);
    // Ends the check in flight, saying why.
    void abortCheck(QNetworkReply* reply, QString why);
    void report(UpdateCheckResult result);

    const UpdaterBridging::Host* m_host;
    std::function<std::optional<QString>()> m_feedURL;
    QNetworkAccessManager* m_network;
    QPointer<QNetworkReply> m_inFlight;
    std::chrono::milliseconds m_checkDeadline = defaultCheckDeadline;
    // Why the check in flight was ended early, when it was.
    QString m_abortReason;
};
