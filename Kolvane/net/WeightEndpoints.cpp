/*
 * Builds the single and the bulk request for deleting weigh-ins; both go to the same path with the
 * same reply type, and the body's key, id or ids, tells them apart.
 */
#include "net/WeightEndpoints.h"

#include "net/JsonFields.h"
#include "net/RouteBuilding.h"

QJsonObject DeleteWeightBulkBody::toJson() const {
    QJsonObject object;
    JsonFields::put(object, QStringLiteral("ids"), ids);
    return object;
}

Endpoint<DeleteWeightResponse> Endpoints::deleteWeight(const QString& id) {
    return RouteBuilding::post<DeleteWeightResponse>(QStringLiteral("/api/tools/delete-weight"),
                                                     DeleteWeightBody{id}.toJson(),
                                                     RouteAccess::signedInRefreshesHistory);
}

// Shares the reply type with the single form, so a caller can fall back from one to the other.
Endpoint<DeleteWeightResponse> Endpoints::deleteWeights(const QStringList& ids) {
    return RouteBuilding::post<DeleteWeightResponse>(QStringLiteral("/api/tools/delete-weight"),
                                                     DeleteWeightBulkBody{ids}.toJson(),
                                                     RouteAccess::signedInRefreshesHistory);
}
