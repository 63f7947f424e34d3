/*
 * Runs an update check as an asynchronous request and tells the host its outcome.
 * checkForUpdates() tests the feed address, sends the request and ties the redirect, deadline and
 * size limits to the reply; each of them can abort it. An abort also makes the reply emit
 * finished, so once a request is sent its end goes through finish(), which parses the feed,
 * compares versions and reports. m_inFlight marks the running check and is cleared there, which
 * lets the next one start.
 */
#include "AppcastUpdater.h"

#include "AppcastFeed.h"
#include "platform/URLOpener.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QVersionNumber>

AppcastUpdater::AppcastUpdater(const UpdaterBridging::Host* host,
                               std::function<std::optional<QString>()> feedURL, QObject* parent)
    : QObject(parent)
    , m_host(host)
    , m_feedURL(std::move(feedURL))
    , m_network(new QNetworkAccessManager(this)) {}

AppcastUpdater::~AppcastUpdater() {
    if (m_inFlight)
        m_inFlight->abort();
}

void AppcastUpdater::checkForUpdates() {
    if (m_inFlight)
        return;
    // Asked anew at each check; an unset function counts as no feed.
    const std::optional<QString> feed = m_feedURL ? m_feedURL() : std::nullopt;
    if (!feed) {
        report({UpdateCheckResult::Outcome::failed,
                {},
                {},
                false,
                QStringLiteral("no update feed is set")});
        return;
    }
    // Strict parsing makes a malformed address invalid instead of repairing it, and
    // isAllowedFeed() then refuses it.
    const QUrl url(*feed, QUrl::StrictMode);
    if (!AppcastFeed::isAllowedFeed(url)) {
        report({UpdateCheckResult::Outcome::failed,
                {},
                {},
                false,
                QStringLiteral("the update feed must be an https address")});
        return;
    }
    QNetworkRequest request(url);
    request.setTransferTimeout(transferTimeoutMs);
    // Every hop of a redirect must be a feed address the updater may read,
    // as the first one was.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setRawHeader("Accept", "application/rss+xml, application/xml, text/xml");
    QNetworkReply* reply = m_network->get(request);
    m_inFlight = reply;
    // finish() takes any text here as the reason its check failed, so none may be left from an
    // earlier one.
    m_abortReason.clear();
    connect(reply, &QNetworkReply::redirected, reply, [this, reply](const QUrl& next) {
        // Under the policy set above, Qt follows the hop only after redirectAllowed is emitted.
        if (AppcastFeed::isAllowedFeed(next))
            emit reply->redirectAllowed();
        else
            abortCheck(reply,
                       QStringLiteral("the feed redirected to an address that is not "
                                      "allowed (%1)")
                           .arg(next.toDisplayString(QUrl::RemoveUserInfo | QUrl::RemoveQuery)));
    });
    // The transfer time-out measures only silence: a feed that sends a byte
    // now and then would keep the check going for as long as it likes.
    QTimer::singleShot(m_checkDeadline, reply, [this, reply] {
        // The reply is the timer's context, so a deleted reply is not touched. A deadline of 1500
        // ms reads as 1.5 s.
        abortCheck(reply, QStringLiteral("the feed took longer than %1 s")
                              .arg(std::chrono::duration<double>(m_checkDeadline).count()));
    });
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64) {
        // Aborts without a reason, so finish() words the failure from the cancelled error. Exactly
        // 1048576 bytes still pass.
        if (received > maxFeedBytes)
            reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply] { finish(reply); });
}

void AppcastUpdater::abortCheck(QNetworkReply* reply, QString why) {
    // The reason must be stored first: abort() emits finished before it returns, and finish()
    // reads it.
    m_abortReason = std::move(why);
    reply->abort();
}

void AppcastUpdater::finish(QNetworkReply* reply) {
    // The reply is still emitting its signal, so its deletion is left to the event loop.
    reply->deleteLater();
    // Cleared before any report, so a host that asks for a new check from its report callback is
    // not turned away.
    m_inFlight = nullptr;
    if (!m_abortReason.isEmpty()) {
        report({UpdateCheckResult::Outcome::failed,
                {},
                {},
                false,
                std::exchange(m_abortReason, QString())});
        return;
    }
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // A reply without an HTTP status gives 0 here and fails as well.
    if (reply->error() != QNetworkReply::NoError || status < 200 || status > 299) {
        const QString detail = reply->error() == QNetworkReply::OperationCanceledError
                                   ? QStringLiteral("the feed is too large or was cancelled")
                                   : QStringLiteral("the feed could not be read (status %1: %2)")
                                         .arg(status)
                                         .arg(reply->errorString());
        report({UpdateCheckResult::Outcome::failed, {}, {}, false, detail});
        return;
    }
    const QByteArray document = reply->readAll();
    // Measures the complete body, so the limit does not depend on a progress signal having
    // announced the last bytes.
    if (document.size() > maxFeedBytes) {
        report({UpdateCheckResult::Outcome::failed,
                {},
                {},
                false,
                QStringLiteral("the feed is too large")});
        return;
    }
    QString error;
    const std::optional<AppcastRelease> newest = AppcastFeed::newestRelease(document, &error);
    if (!newest) {
        report({UpdateCheckResult::Outcome::failed,
                {},
                {},
                false,
                QStringLiteral("the feed could not be understood: %1").arg(error)});
        return;
    }
    // The host is read now, not when the check began, so one replaced in between supplies the
    // version and gets the report.
    const QVersionNumber running = QVersionNumber::fromString(m_host->currentVersion);
    UpdateCheckResult result;
    result.latestVersion = newest->versionText;
    if (newest->version <= running) {
        result.outcome = UpdateCheckResult::Outcome::upToDate;
        report(result);
        return;
    }
    result.outcome = UpdateCheckResult::Outcome::updateAvailable;
    // An update is reported even when its page is refused; the result then carries no page and
    // nothing is opened.
    if (AppcastFeed::isSafeDownloadPage(newest->page)) {
        result.downloadPage = newest->page;
        if (m_host->opener)
            result.downloadPageOpened = m_host->opener->open(newest->page);
    }
    report(result);
}

void AppcastUpdater::report(UpdateCheckResult result) {
    // Without a report function the outcome is dropped.
    if (m_host->report)
        m_host->report(result);
}
