/*
 * Builds the POST requests for listing and forgetting memories and for setting macro targets, and
 * judges the answer to a forget request. No route passes an access value to post, so each takes
 * its default: a bearer token and no history refresh. The functions only describe a request; they
 * send nothing.
 */
#include "net/MemoryEndpoints.h"

#include "net/JsonFields.h"
#include "net/RouteBuilding.h"

bool forgetMemorySucceeded(const ToolEnvelope<ForgetMemoryResponse>& answer) {
    // Forgotten already (on the memories screen, another device, or an
    // earlier try whose answer was lost): it is gone all the same.
    if (answer.error == QLatin1String("memory_not_found"))
        return true;
    if (answer.error)
        return false;
    // Only an explicit ok false fails here. An empty optional never equals false, so an answer
    // with no value, or a value without ok, counts as forgotten.
    return !(answer.value && answer.value->ok == false);
}

QJsonObject SetMacroTargetsBody::toJson() const {
    QJsonObject object;
    JsonFields::put(object, QStringLiteral("proteinG"), proteinG);
    JsonFields::put(object, QStringLiteral("carbsG"), carbsG);
    JsonFields::put(object, QStringLiteral("fatG"), fatG);
    JsonFields::put(object, QStringLiteral("effectiveDate"), effectiveDate);
    // The optional target type goes in last and only when known; the other four fields are
    // required.
    JsonFields::putIfPresent(object, QStringLiteral("targetTypeId"), targetTypeId);
    return object;
}

Endpoint<ToolEnvelope<ListMemoriesResponse>> Endpoints::listMemories() {
    return RouteBuilding::post<ToolEnvelope<ListMemoriesResponse>>(
        QStringLiteral("/api/tools/list-memories"), EmptyBody{}.toJson());
}

Endpoint<ToolEnvelope<ForgetMemoryResponse>> Endpoints::forgetMemory(const QString& memoryId) {
    return RouteBuilding::post<ToolEnvelope<ForgetMemoryResponse>>(
        QStringLiteral("/api/tools/forget-memory"), ForgetMemoryBody{memoryId}.toJson());
}

Endpoint<ToolEnvelope<SetMacroTargetsQuickResponse>>
Endpoints::setMacroTargets(const SetMacroTargetsBody& body) {
    return RouteBuilding::post<ToolEnvelope<SetMacroTargetsQuickResponse>>(
        QStringLiteral("/api/tools/set-macro-targets"), body.toJson());
}
