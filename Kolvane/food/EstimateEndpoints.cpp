/*
 * Describes the three POST requests of the estimate flow, each pairing a path and a JSON body with
 * the response type to decode. Nothing is sent here: the caller passes the returned endpoint to
 * its API client.
 */
#include "food/EstimateEndpoints.h"

#include "net/JsonFields.h"
#include "net/RouteBuilding.h"

QJsonObject AnalyzeFoodEstimateBody::toJson() const {
    QJsonObject object;
    // An unset field leaves its key out of the object altogether.
    JsonFields::putIfPresent(object, QStringLiteral("description"), description);
    JsonFields::putIfPresent(object, QStringLiteral("ingredients"), ingredients);
    JsonFields::putIfPresent(object, QStringLiteral("imageKey"), imageKey);
    JsonFields::putIfPresent(object, QStringLiteral("name"), name);
    JsonFields::putIfPresent(object, QStringLiteral("locale"), locale);
    return object;
}

Endpoint<ToolEnvelope<AnalyzeFoodEstimateResponse>>
Endpoints::analyzeFoodEstimate(const AnalyzeFoodEstimateBody& body) {
    // The body becomes JSON during this call, so later changes to it do not reach the endpoint.
    return RouteBuilding::post<ToolEnvelope<AnalyzeFoodEstimateResponse>>(
        QStringLiteral("/api/tools/analyze-food-estimate"), body.toJson());
}

Endpoint<ToolEnvelope<ProposeFoodEstimateResponse>>
Endpoints::proposeFoodEstimate(const EstimateRequestBody& body) {
    return RouteBuilding::post<ToolEnvelope<ProposeFoodEstimateResponse>>(
        QStringLiteral("/api/tools/propose-food-estimate"), body.toJson());
}

Endpoint<ToolEnvelope<ConfirmFoodEstimateResponse>>
Endpoints::confirmFoodEstimate(const EstimateRequestBody& body) {
    // Takes the same body type as the propose step, so the caller must fill in the acceptance
    // fields itself.
    return RouteBuilding::post<ToolEnvelope<ConfirmFoodEstimateResponse>>(
        QStringLiteral("/api/tools/confirm-food-estimate"), body.toJson());
}
