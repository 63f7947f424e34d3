/*
 * Queues events in memory as JSON objects and posts them in batches, one request at a time. Until
 * configure() has succeeded, m_configuration is empty and the reporting calls return early.
 * identify() and capture() both end in enqueue(), which stamps the event and either calls flush()
 * or makes sure the timer is running. flush() moves a batch out of the queue into the reply's
 * handler, and finish() puts it back on failure or carries on with what is left.
 */
#include "platform/AnalyticsClient.h"

#include "platform/Clock.h"
#include "platform/CrashReporter.h"
#include "platform/UserDefaults.h"

#include <QDateTime>
#include <QFile>
#include <QHostAddress>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUuid>

namespace {

Q_LOGGING_CATEGORY(lcAnalytics, "com.kolvane.app.Analytics")

QString newAnonymousId() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

} // namespace

AnalyticsClient::AnalyticsClient(UserDefaults* defaults, QNetworkAccessManager* network,
                                 QString crashReportPath, const Clock& clock, QObject* parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_network(network)
    , m_crashReportPath(std::move(crashReportPath))
    , m_clock(&clock)
    , m_distinctId(newAnonymousId()) {
    m_flushTimer.setSingleShot(true);
    connect(&m_flushTimer, &QTimer::timeout, this, &AnalyticsClient::flush);
}

AnalyticsClient::~AnalyticsClient() {
    if (m_inFlight)
        m_inFlight->abort();
}

std::optional<QString> AnalyticsClient::projectKey(const UserDefaults& defaults) {
    return defaults.stringValue(projectKeySetting);
}

std::optional<QUrl> AnalyticsClient::ingestionHost(const UserDefaults& defaults) {
    const std::optional<QString> text = defaults.stringValue(hostSetting);
    if (!text)
        return std::nullopt;
    const QUrl url(*text, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return std::nullopt;
    if (url.scheme() == u"https")
        return url;
    // QHostAddress parses only literal IP addresses, so any host name but localhost gives a null
    // address, which is not loopback, and plain http to it is refused.
    const bool loopback = url.host() == u"localhost" || QHostAddress(url.host()).isLoopback();
    if (url.scheme() == u"http" && loopback)
        return url;
    return std::nullopt;
}

void AnalyticsClient::configure() {
    configure(Configuration{});
}

void AnalyticsClient::configure(const Configuration& tuning) {
    if (m_configureCalled)
        return;
    m_configureCalled = true;
    // Without a settings object the key is missing too, so the return below also protects the
    // *m_defaults further down.
    const std::optional<QString> key = m_defaults ? projectKey(*m_defaults) : std::nullopt;
    if (!key || key->isEmpty()) {
        qCCritical(lcAnalytics, "Analytics configuration skipped: no project key in the settings");
        return;
    }
    const std::optional<QUrl> host = ingestionHost(*m_defaults);
    if (!host) {
        qCCritical(lcAnalytics,
                   "Analytics configuration skipped: no https ingestion host in the settings");
        return;
    }
    // Only the batch sizes and the interval of `tuning` survive; the key, the host and both flags
    // are overwritten.
    Configuration configuration = tuning;
    configuration.projectKey = *key;
    configuration.host = *host;
    configuration.captureApplicationLifecycleEvents = false;
    configuration.sessionReplay = false;
    m_configuration = configuration;
    qCInfo(lcAnalytics, "Analytics client configured");
    // Has to come after m_configuration is set, or capture() would drop the crash event.
    sendPendingCrashReport();
}

void AnalyticsClient::identify(const QString& distinctId, const std::optional<QJsonObject>& set,
                               const std::optional<QJsonObject>& setOnce) {
    if (!m_configuration || distinctId.isEmpty())
        return;
    // Read before it is replaced: enqueue() stamps the event with the new id, and this property
    // carries the old one.
    const QString previous = m_distinctId;
    m_distinctId = distinctId;
    QJsonObject properties;
    properties.insert(QStringLiteral("$anon_distinct_id"), previous);
    if (set)
        properties.insert(QStringLiteral("$set"), *set);
    if (setOnce)
        properties.insert(QStringLiteral("$set_once"), *setOnce);
    enqueue({{QStringLiteral("event"), QStringLiteral("$identify")},
             {QStringLiteral("properties"), properties}});
}

void AnalyticsClient::capture(const QString& event, const QJsonObject& properties) {
    if (!m_configuration || event.isEmpty())
        return;
    enqueue({{QStringLiteral("event"), event}, {QStringLiteral("properties"), properties}});
}

void AnalyticsClient::reset() {
    if (!m_configuration)
        return;
    m_distinctId = newAnonymousId();
}

void AnalyticsClient::enqueue(QJsonObject event) {
    // The id is fixed when the event is queued, so a later identify() or reset() leaves waiting
    // events under the id they were reported with. The uuid is fixed too, so a batch sent again
    // repeats it.
    event.insert(QStringLiteral("distinct_id"), m_distinctId);
    event.insert(QStringLiteral("timestamp"), m_clock->now().toString(Qt::ISODateWithMs));
    event.insert(QStringLiteral("uuid"), QUuid::createUuid().toString(QUuid::WithoutBraces));
    m_queue.append(event);
    while (m_queue.size() > m_configuration->maxQueuedEvents)
        m_queue.removeFirst();
    // A running timer is left alone, so the wait counts from the first queued event and not from
    // the latest.
    if (m_queue.size() >= m_configuration->flushAt)
        flush();
    else if (!m_flushTimer.isActive())
        m_flushTimer.start(m_configuration->flushIntervalMs);
}

void AnalyticsClient::flush() {
    if (!m_configuration || !m_network || m_inFlight || m_queue.isEmpty())
        return;
    m_flushTimer.stop();
    // With flushAt at 20 and 45 events waiting, this takes 20; after each success finish() calls
    // flush() again, for 20 more and then the last 5.
    const qsizetype count = qMin<qsizetype>(m_queue.size(), m_configuration->flushAt);
    QList<QJsonObject> batch = m_queue.mid(0, count);
    m_queue.remove(0, count);

    QJsonArray events;
    for (const QJsonObject& event : batch)
        events.append(event);
    const QJsonObject body{{QStringLiteral("api_key"), m_configuration->projectKey},
                           {QStringLiteral("batch"), events}};
    // One trailing slash is dropped before joining: the paths /in and /in/ both give /in/batch/,
    // and an empty path gives /batch/.
    QUrl url = m_configuration->host;
    url.setPath(url.path().endsWith(u'/') ? url.path().chopped(1) + batchPath
                                          : url.path() + batchPath);
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    // A stalled transfer is aborted after 30 seconds and reaches finish() as a failure. Without a
    // limit it could keep m_inFlight set and block every later flush().
    request.setTransferTimeout(30000);
    // The body carries the project key: it goes to the configured host only,
    // and a redirect elsewhere fails the batch (kept for the next attempt).
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::SameOriginRedirectPolicy);
    QNetworkReply* reply =
        m_network->post(request, QJsonDocument(body).toJson(QJsonDocument::Compact));
    m_inFlight = reply;
    connect(reply, &QNetworkReply::finished, this,
            [this, reply, batch = std::move(batch)] { finish(reply, batch); });
}

void AnalyticsClient::finish(QNetworkReply* reply, QList<QJsonObject> batch) {
    reply->deleteLater();
    // Cleared before anything below, as flush() returns at once while it is set.
    m_inFlight = nullptr;
    // With no HTTP answer the attribute is missing and reads as 0, outside the accepted 200 to
    // 299.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() != QNetworkReply::NoError || status < 200 || status > 299) {
        const QString reason =
            QStringLiteral("status %1: %2").arg(status).arg(reply->errorString());
        qCWarning(lcAnalytics, "analytics batch of %d events not sent (%s)", int(batch.size()),
                  qUtf8Printable(reason));
        // Keep the events for the next attempt, ahead of the newer ones.
        m_queue = batch + m_queue;
        // The returned batch is at the front, so its oldest events go first: 20 put back before
        // 990 make 1010, and a limit of 1000 drops the first 10.
        while (m_queue.size() > m_configuration->maxQueuedEvents)
            m_queue.removeFirst();
        emit batchFailed(reason);
        if (!m_flushTimer.isActive())
            m_flushTimer.start(m_configuration->flushIntervalMs);
        return;
    }
    for (const QJsonObject& event : batch) {
        // The report file is deleted only once a batch with the crash event was accepted; until
        // then it stays on disk for a later run to find.
        if (event.value(QStringLiteral("event")).toString() == crashEvent) {
            QFile::remove(m_crashReportPath);
            break;
        }
    }
    if (!m_queue.isEmpty())
        flush();
}

void AnalyticsClient::sendPendingCrashReport() {
    if (m_crashReportPath.isEmpty())
        return;
    const std::optional<CrashReport> report = CrashReporter::pending(m_crashReportPath);
    if (!report)
        return;
    QJsonArray frames;
    // Text keeps all 64 bits, while a JSON number read as a double is exact only up to 2^53. 4096
    // becomes 0x1000.
    for (quint64 frame : report->frames)
        frames.append(QStringLiteral("0x%1").arg(frame, 0, 16));
    QJsonObject properties{{QStringLiteral("signal"), report->signal},
                           {QStringLiteral("signal_name"), report->signalName},
                           {QStringLiteral("app_version"), report->appVersion},
                           {QStringLiteral("frames"), frames}};
    if (report->timestamp.isValid())
        properties.insert(QStringLiteral("crashed_at"),
                          report->timestamp.toString(Qt::ISODateWithMs));
    capture(crashEvent, properties);
    flush();
}
