/*
 * Builds the POST requests that record daily metrics, checkups, training sessions and weights. An
 * Endpoints function turns its body struct into a QJsonObject with toJson, then hands it to
 * RouteBuilding::post with the path and, for some routes, an access mode. The response structs
 * hold optional fields, so an answer may leave some out.
 */
#include "net/LoggingEndpoints.h"

#include "net/JsonFields.h"
#include "net/RouteBuilding.h"

using JsonFields::put;
using JsonFields::putIfPresent;

QJsonObject LogDailyMetricsBody::toJson() const {
    return {{QStringLiteral("sleepH"), sleepH}, {QStringLiteral("localDate"), localDate}};
}

LogDailyMetricsResponse LogDailyMetricsResponse::fromJson(const JsonReader& json) {
    // Filled by position, so this order must follow the struct's declaration.
    return {json.readIfPresent<QString>(QStringLiteral("localDate")),
            json.readIfPresent<qint64>(QStringLiteral("steps")),
            json.readIfPresent<double>(QStringLiteral("sleepH"))};
}

QJsonObject LogCheckupCheckinInput::toJson() const {
    // Both members are written unconditionally, so an empty value is sent too; it is what clears a
    // stored one.
    return {{QStringLiteral("fieldKey"), fieldKey}, {QStringLiteral("value"), value}};
}

QJsonObject LogCheckupBody::toJson() const {
    QJsonObject object;
    put(object, QStringLiteral("localDate"), localDate);
    put(object, QStringLiteral("checkins"), checkins);
    return object;
}

QJsonObject TrainingSessionInput::toJson() const {
    QJsonObject object;
    put(object, QStringLiteral("type"), type);
    putIfPresent(object, QStringLiteral("category"), category);
    putIfPresent(object, QStringLiteral("durationMins"), durationMins);
    putIfPresent(object, QStringLiteral("note"), note);
    return object;
}

QJsonObject LogTrainingBody::toJson() const {
    QJsonObject object;
    put(object, QStringLiteral("sessions"), sessions);
    put(object, QStringLiteral("localDate"), localDate);
    return object;
}

LogTrainingResponse::Session LogTrainingResponse::Session::fromJson(const JsonReader& json) {
    // Position decides the field: note comes before category here, unlike in TrainingSessionInput.
    // Both are optional strings, so a swap would compile and mix them up.
    return {json.readIfPresent<QString>(QStringLiteral("id")),
            json.readIfPresent<QString>(QStringLiteral("localDate")),
            json.readIfPresent<QString>(QStringLiteral("type")),
            json.readIfPresent<QString>(QStringLiteral("note")),
            json.readIfPresent<QString>(QStringLiteral("category")),
            json.readIfPresent<qint64>(QStringLiteral("durationMins"))};
}

Endpoint<ToolEnvelope<LogDailyMetricsResponse>>
Endpoints::logDailyMetrics(const LogDailyMetricsBody& body) {
    // No access mode is passed, so post's own default applies, as in logCheckup.
    return RouteBuilding::post<ToolEnvelope<LogDailyMetricsResponse>>(
        QStringLiteral("/api/tools/log-daily-metrics"), body.toJson());
}

Endpoint<ToolEnvelope<LogCheckupResponse>> Endpoints::logCheckup(const LogCheckupBody& body) {
    return RouteBuilding::post<ToolEnvelope<LogCheckupResponse>>(
        QStringLiteral("/api/tools/log-checkup"), body.toJson());
}

Endpoint<ToolEnvelope<LogTrainingResponse>> Endpoints::logTraining(const LogTrainingBody& body) {
    return RouteBuilding::post<ToolEnvelope<LogTrainingResponse>>(
        QStringLiteral("/api/tools/log-training"), body.toJson(),
        RouteAccess::signedInRefreshesHistory);
}

Endpoint<ToolEnvelope<LogWeightResponse>> Endpoints::logWeight(const LogWeightBody& body) {
    return RouteBuilding::post<ToolEnvelope<LogWeightResponse>>(
        QStringLiteral("/api/tools/log-weight"), body.toJson(),
        RouteAccess::signedInRefreshesHistory);
}

Endpoint<ToolEnvelope<LogWeightResponse>> Endpoints::logWeightFromScale(const LogWeightBody& body,
                                                                        const QString& entryId) {
    // Shares its path with logWeight but asks for plain signedIn access, which leaves out the
    // history refresh.
    auto endpoint = RouteBuilding::post<ToolEnvelope<LogWeightResponse>>(
        QStringLiteral("/api/tools/log-weight"), body.toJson(), RouteAccess::signedIn);
    // A resend must carry the same entryId; a fresh id for a new attempt would defeat the
    // backend's matching of repeats.
    endpoint.idempotencyKey = entryId;
    return endpoint;
}
