#pragma once

#include "net/Endpoint.h"
#include "net/LogWeightBody.h"
#include "net/ToolEnvelope.h"

#include <QJsonObject>

#include <optional>

// Recording what the user measured or did on a day: daily metrics, checkup
// values, training sessions and body weight.

struct LogDailyMetricsBody {
    double sleepH = 0;
    QString localDate; // day key
    QJsonObject toJson() const;
};

struct LogDailyMetricsResponse {
    std::optional<QString> localDate;
    std::optional<qint64> steps;
    std::optional<double> sleepH;

    static LogDailyMetricsResponse fromJson(const JsonReader& json);
    friend bool operator==(const LogDailyMetricsResponse&,
                           const LogDailyMetricsResponse&) = default;
};

struct LogCheckupCheckinInput {
    QString fieldKey;
    QString value; // the empty string clears a stored value
    QJsonObject toJson() const;
};

struct LogCheckupBody {
    QString localDate;                      // day key
    QList<LogCheckupCheckinInput> checkins; // in the order of the day's field definitions
    QJsonObject toJson() const;
};

struct LogCheckupResponse {
    std::optional<QString> localDate;

    static LogCheckupResponse fromJson(const JsonReader& json) {
        return {json.readIfPresent<QString>(QStringLiteral("localDate"))};
    }
    friend bool operator==(const LogCheckupResponse&, const LogCheckupResponse&) = default;
};

struct TrainingSessionInput {
    QString type; // the training type's name
    std::optional<QString> category;
    std::optional<qint64> durationMins;
    std::optional<QString> note;

    QJsonObject toJson() const;
    friend bool operator==(const TrainingSessionInput&, const TrainingSessionInput&) = default;
};

struct LogTrainingBody {
    QList<TrainingSessionInput> sessions;
    QString localDate; // day key
    QJsonObject toJson() const;
};

struct LogTrainingResponse {
    struct Session {
        std::optional<QString> id;
        std::optional<QString> localDate;
        std::optional<QString> type;
        std::optional<QString> note;
        std::optional<QString> category;
        std::optional<qint64> durationMins;

        static Session fromJson(const JsonReader& json);
        friend bool operator==(const Session&, const Session&) = default;
    };
    std::optional<QList<Session>> sessions;

    static LogTrainingResponse fromJson(const JsonReader& json) {
        return {json.readIfPresent<QList<Session>>(QStringLiteral("sessions"))};
    }
    friend bool operator==(const LogTrainingResponse&, const LogTrainingResponse&) = default;
};

struct LogWeightResponse {
    std::optional<QString> id;
    std::optional<double> weightKg;
    std::optional<QString> loggedAt;

    static LogWeightResponse fromJson(const JsonReader& json) {
        return {json.readIfPresent<QString>(QStringLiteral("id")),
                json.readIfPresent<double>(QStringLiteral("weightKg")),
                json.readIfPresent<QString>(QStringLiteral("loggedAt"))};
    }
    friend bool operator==(const LogWeightResponse&, const LogWeightResponse&) = default;
};

namespace Endpoints {

// POST /api/tools/log-daily-metrics {sleepH, localDate}
Endpoint<ToolEnvelope<LogDailyMetricsResponse>> logDailyMetrics(const LogDailyMetricsBody& body);

// POST /api/tools/log-checkup {localDate, checkins}
Endpoint<ToolEnvelope<LogCheckupResponse>> logCheckup(const LogCheckupBody& body);

// POST /api/tools/log-training {sessions, localDate}; refreshes history.
Endpoint<ToolEnvelope<LogTrainingResponse>> logTraining(const LogTrainingBody& body);

// POST /api/tools/log-weight as the checkup form and the quick log send it:
// refreshes history.
Endpoint<ToolEnvelope<LogWeightResponse>> logWeight(const LogWeightBody& body);

// The same route as the scale outbox sends it: no history refresh, and the
// outbox entry's own id as the request's idempotency key, so that an entry
// sent again after a kill is stored once.
Endpoint<ToolEnvelope<LogWeightResponse>> logWeightFromScale(const LogWeightBody& body,
                                                             const QString& entryId);

} // namespace Endpoints
