/*
 * Builds the requests that create, list, rename and delete a user's scales. Creation goes through
 * post; the others call make, because post fixes the method to POST. All four need a bearer token
 * and leave the history refresh off.
 */
#include "net/ScaleEndpoints.h"

#include "net/JsonFields.h"
#include "net/RouteBuilding.h"

QJsonObject CreateScaleBody::toJson() const {
    QJsonObject object;
    JsonFields::put(object, QStringLiteral("driverId"), driverId);
    // Brand and model are optional and go through putIfPresent, unlike the required fields around
    // them.
    JsonFields::putIfPresent(object, QStringLiteral("brand"), brand);
    JsonFields::putIfPresent(object, QStringLiteral("model"), model);
    JsonFields::put(object, QStringLiteral("label"), label);
    JsonFields::put(object, QStringLiteral("capabilities"), capabilities);
    return object;
}

Endpoint<UserScale> Endpoints::createScale(const CreateScaleBody& body) {
    return RouteBuilding::post<UserScale>(QStringLiteral("/api/scales"), body.toJson());
}

Endpoint<QList<UserScale>> Endpoints::scales() {
    return RouteBuilding::make<QList<UserScale>>(HTTPMethod::GET, QStringLiteral("/api/scales"),
                                                 std::nullopt, RouteAccess::signedIn);
}

Endpoint<EmptyResponse> Endpoints::updateScale(const QString& scaleId, const QString& label) {
    // The id passes through pathWithId rather than plain joining, so a slash in it cannot lead to
    // another route.
    return RouteBuilding::make<EmptyResponse>(
        HTTPMethod::PUT, RouteBuilding::pathWithId(QStringLiteral("/api/scales/"), scaleId),
        EndpointRequest::jsonBody(UpdateScaleBody{label}.toJson()), RouteAccess::signedIn);
}

Endpoint<EmptyResponse> Endpoints::deleteScale(const QString& scaleId) {
    // The id in the path alone names the scale, so the request has no body.
    return RouteBuilding::make<EmptyResponse>(
        HTTPMethod::DELETE, RouteBuilding::pathWithId(QStringLiteral("/api/scales/"), scaleId),
        std::nullopt, RouteAccess::signedIn);
}
