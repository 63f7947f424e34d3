/*
 * Builds the two requests that read weight samples; both post to the same route, and only the
 * body's key, limit or localDate, tells them apart.
 */
#include "day/WeightHistoryEndpoints.h"

#include "net/RouteBuilding.h"

Endpoint<QList<DayState::WeightSample>> Endpoints::weightHistory(qint64 limit) {
    return RouteBuilding::post<QList<DayState::WeightSample>>(
        QStringLiteral("/api/tools/get-weight-history"), WeightHistoryBody{limit}.toJson());
}

Endpoint<QList<DayState::WeightSample>> Endpoints::weightHistoryDay(const QString& localDate) {
    return RouteBuilding::post<QList<DayState::WeightSample>>(
        QStringLiteral("/api/tools/get-weight-history"), WeightHistoryDayBody{localDate}.toJson());
}
