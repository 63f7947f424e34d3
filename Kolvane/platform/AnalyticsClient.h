#pragma once

#include "platform/AnalyticsService.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <optional>

class Clock;
class QNetworkAccessManager;
class QNetworkReply;
class UserDefaults;

// The app's analytics: a small client of its own. It stays off unless the
// settings name both a project key and an ingestion host (neither is set by
// default); configure() reads them once per process. Once configured it
// keeps the identified user, queues each event and sends the queue in
// batches, when it is full or a short while after the first event; until
// then, and when it stays off, every report is dropped. Lifecycle events are
// not captured automatically and session replay is off.
//
// When configured it also sends the crash report that a fatal signal left
// behind in the previous run (CrashReporter), once, and deletes it.
// GUI thread only.
class AnalyticsClient : public QObject, public AnalyticsService {
    Q_OBJECT

public:
    // The settings it reads: text values only count.
    static inline const QString projectKeySetting = QStringLiteral("AnalyticsProjectKey");
    static inline const QString hostSetting = QStringLiteral("AnalyticsHost");
    // Where batches go below the host.
    static inline const QString batchPath = QStringLiteral("/batch/");
    // The event that carries a crash report.
    static inline const QString crashEvent = QStringLiteral("app_crashed");

    struct Configuration {
        QString projectKey;
        QUrl host;
        bool captureApplicationLifecycleEvents = false;
        bool sessionReplay = false;
        int flushAt = 20;            // events that fill a batch
        int flushIntervalMs = 30000; // the longest an event waits
        int maxQueuedEvents = 1000;  // the oldest go first beyond this
    };

    // `crashReportPath` is where CrashReporter writes its report; events are
    // stamped with `clock`'s time.
    AnalyticsClient(UserDefaults* defaults, QNetworkAccessManager* network, QString crashReportPath,
                    const Clock& clock, QObject* parent = nullptr);
    ~AnalyticsClient() override;

    // The project key when the setting holds text (spaces count as text).
    static std::optional<QString> projectKey(const UserDefaults& defaults);
    // The ingestion host when the setting holds an https address (or http on
    // this machine's loopback, for a local collector).
    static std::optional<QUrl> ingestionHost(const UserDefaults& defaults);

    // Sets the client up from the settings, the first time only: later calls
    // do nothing, even after a skipped set-up. `tuning` overrides the batch
    // sizes and interval (tests).
    void configure();
    void configure(const Configuration& tuning);
    // The configuration in use, when the client is on.
    const std::optional<Configuration>& configuration() const { return m_configuration; }

    void identify(const QString& distinctId, const std::optional<QJsonObject>& set,
                  const std::optional<QJsonObject>& setOnce) override;
    void capture(const QString& event, const QJsonObject& properties) override;
    void reset() override;

    QString distinctId() const { return m_distinctId; }
    int queuedCount() const { return int(m_queue.size()); }
    // Sends the queued events now (one batch at a time).
    void flush();

signals:
    void batchFailed(const QString& reason);

private:
    void enqueue(QJsonObject event);
    void sendPendingCrashReport();
    void finish(QNetworkReply* reply, QList<QJsonObject> batch);

    UserDefaults* m_defaults;
    QNetworkAccessManager* m_network;
    QString m_crashReportPath;
    const Clock* m_clock;
    bool m_configureCalled = false;
    std::optional<Configuration> m_configuration;
    QString m_distinctId;
    QList<QJsonObject> m_queue;
    QTimer m_flushTimer;
    QPointer<QNetworkReply> m_inFlight;
};
