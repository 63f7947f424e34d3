/*
 * Carries the tool card actions between app structs and JSON. On the way out, a factory calls the
 * body's toJson and wraps the result in a POST Endpoint typed with the answer it expects. On the
 * way back, the matching fromJson reads the answer's fields as optionals. All but recordToolAction
 * expect their answer inside a ToolEnvelope.
 */
#include "net/CardActionEndpoints.h"

#include "net/JsonFields.h"
#include "net/RouteBuilding.h"

using JsonFields::put;
using JsonFields::putIfPresent;

// put writes the key in every case, zero amounts included, while putIfPresent skips unset
// optionals. A food without brand or barcode therefore has neither key, yet isPublic set to false
// counts as present.
QJsonObject ConfirmFoodAddBody::toJson() const {
    QJsonObject object;
    put(object, QStringLiteral("name"), name);
    putIfPresent(object, QStringLiteral("brand"), brand);
    put(object, QStringLiteral("proteinG"), proteinG);
    put(object, QStringLiteral("carbsG"), carbsG);
    put(object, QStringLiteral("fatG"), fatG);
    put(object, QStringLiteral("calories"), calories);
    putIfPresent(object, QStringLiteral("servingSizeG"), servingSizeG);
    putIfPresent(object, QStringLiteral("servingLabel"), servingLabel);
    putIfPresent(object, QStringLiteral("barcode"), barcode);
    putIfPresent(object, QStringLiteral("isPublic"), isPublic);
    putIfPresent(object, QStringLiteral("chatRef"), chatRef);
    return object;
}

QJsonObject UpdateFoodBody::Changes::toJson() const {
    return {{QStringLiteral("isPublic"), isPublic}};
}

// The id stays outside "changes", so the body reads {id, changes: {isPublic}}.
QJsonObject UpdateFoodBody::toJson() const {
    return {{QStringLiteral("id"), id}, {QStringLiteral("changes"), changes.toJson()}};
}

QJsonObject CommitMealPlanMeal::toJson() const {
    return {{QStringLiteral("foodId"), foodId},
            {QStringLiteral("mealType"), mealType},
            {QStringLiteral("amountG"), amountG}};
}

// The meals are written even when the list is empty; nothing here refuses a plan without meals.
QJsonObject CommitMealPlanBody::toJson() const {
    QJsonObject object;
    put(object, QStringLiteral("planDate"), planDate);
    put(object, QStringLiteral("meals"), meals);
    putIfPresent(object, QStringLiteral("verified"), verified);
    putIfPresent(object, QStringLiteral("chatRef"), chatRef);
    return object;
}

QJsonObject ConfirmMemoryBody::toJson() const {
    QJsonObject object;
    put(object, QStringLiteral("kind"), kind);
    put(object, QStringLiteral("value"), value);
    put(object, QStringLiteral("source"), source);
    putIfPresent(object, QStringLiteral("confidence"), confidence);
    // Written for false as well as true, so a refusal is stated outright rather than implied by a
    // missing key.
    put(object, QStringLiteral("memoryAccepted"), memoryAccepted);
    putIfPresent(object, QStringLiteral("chatRef"), chatRef);
    return object;
}

// This and the other fromJson functions fill the struct by position, so the order of the reads
// must follow the order of the members. Swapping two members of the same type, such as id and
// name, would still compile but mix up the values.
RecordToolActionResponse RecordToolActionResponse::fromJson(const JsonReader& json) {
    return {json.readIfPresent<bool>(QStringLiteral("ok"))};
}

ConfirmFoodAddRestResponse ConfirmFoodAddRestResponse::fromJson(const JsonReader& json) {
    return {json.readIfPresent<QString>(QStringLiteral("id")),
            json.readIfPresent<QString>(QStringLiteral("name")),
            json.readIfPresent<bool>(QStringLiteral("created"))};
}

UpdateFoodRestResponse::Updated UpdateFoodRestResponse::Updated::fromJson(const JsonReader& json) {
    return {json.readIfPresent<QString>(QStringLiteral("id")),
            json.readIfPresent<QString>(QStringLiteral("name")),
            json.readIfPresent<bool>(QStringLiteral("isPublic"))};
}

// Two levels can be absent: the whole "updated" object, or single fields within it. Check the
// outer optional before reading the inner ones.
UpdateFoodRestResponse UpdateFoodRestResponse::fromJson(const JsonReader& json) {
    return {json.readIfPresent<bool>(QStringLiteral("ok")),
            json.readIfPresent<Updated>(QStringLiteral("updated"))};
}

CommitMealPlanRestResponse CommitMealPlanRestResponse::fromJson(const JsonReader& json) {
    return {json.readIfPresent<QString>(QStringLiteral("planId")),
            json.readIfPresent<qint64>(QStringLiteral("entryCount")),
            json.readIfPresent<QStringList>(QStringLiteral("entryIds"))};
}

ConfirmMemoryRestResponse ConfirmMemoryRestResponse::fromJson(const JsonReader& json) {
    return {json.readIfPresent<bool>(QStringLiteral("ok")),
            json.readIfPresent<QString>(QStringLiteral("memoryId")),
            json.readIfPresent<bool>(QStringLiteral("persisted"))};
}

// The reference is the entire body here, whereas the other bodies nest it under "chatRef".
Endpoint<RecordToolActionResponse> Endpoints::recordToolAction(const CardActionChatRef& chatRef) {
    return RouteBuilding::post<RecordToolActionResponse>(
        QStringLiteral("/api/chat/record-tool-action"), chatRef.toJson());
}

Endpoint<ToolEnvelope<ConfirmFoodAddRestResponse>>
Endpoints::confirmFoodAdd(const ConfirmFoodAddBody& body) {
    return RouteBuilding::post<ToolEnvelope<ConfirmFoodAddRestResponse>>(
        QStringLiteral("/api/tools/confirm-food-add"), body.toJson());
}

Endpoint<ToolEnvelope<UpdateFoodRestResponse>> Endpoints::updateFood(const QString& foodId,
                                                                     bool isPublic) {
    // Changes has one member, so visibility is the only thing this route can alter through this
    // factory.
    return RouteBuilding::post<ToolEnvelope<UpdateFoodRestResponse>>(
        QStringLiteral("/api/tools/update-food"),
        UpdateFoodBody{foodId, UpdateFoodBody::Changes{isPublic}}.toJson());
}

// The only route here that names an access level, signedInRefreshesHistory; dropping that argument
// would fall back to the default of post and lose the history refresh.
Endpoint<ToolEnvelope<CommitMealPlanRestResponse>>
Endpoints::commitMealPlan(const CommitMealPlanBody& body) {
    return RouteBuilding::post<ToolEnvelope<CommitMealPlanRestResponse>>(
        QStringLiteral("/api/tools/commit-meal-plan"), body.toJson(),
        RouteAccess::signedInRefreshesHistory);
}

Endpoint<ToolEnvelope<ConfirmMemoryRestResponse>>
Endpoints::confirmMemory(const ConfirmMemoryBody& body) {
    return RouteBuilding::post<ToolEnvelope<ConfirmMemoryRestResponse>>(
        QStringLiteral("/api/tools/confirm-memory"), body.toJson());
}
