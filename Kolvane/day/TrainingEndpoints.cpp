/*
 * Writes the JSON bodies for the training-type and delete-training calls and pairs each with its
 * route through RouteBuilding::post. The bodies differ in how they treat a missing value: some
 * keys are left to putIfPresent, while the spreadsheet mapping of an update can be sent as an
 * explicit null. Building an endpoint sends nothing; that happens when it is passed to the API
 * client.
 */
#include "day/TrainingEndpoints.h"

#include "net/JsonFields.h"
#include "net/RouteBuilding.h"

using JsonFields::put;
using JsonFields::putIfPresent;

namespace {

// Keeps the key in the body with a null value, which is how an update asks for the mapping to be
// removed.
QJsonValue stringOrNull(const std::optional<QString>& value) {
    return value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null);
}

} // namespace

QJsonObject AddTrainingTypeBody::toJson() const {
    QJsonObject object;
    put(object, QStringLiteral("name"), name);
    putIfPresent(object, QStringLiteral("sheetColumn"), sheetColumn);
    putIfPresent(object, QStringLiteral("sheetValueKind"), sheetValueKind);
    putIfPresent(object, QStringLiteral("category"), category);
    return object;
}

QJsonObject UpdateTrainingTypeBody::toJson() const {
    QJsonObject object;
    put(object, QStringLiteral("typeId"), typeId);
    putIfPresent(object, QStringLiteral("name"), name);
    // The two keys go together: column "C" with no value kind writes "sheetColumn":"C" and
    // "sheetValueKind":null. Without the flag, values set in either field are ignored.
    if (includeMapping) {
        object.insert(QStringLiteral("sheetColumn"), stringOrNull(sheetColumn));
        object.insert(QStringLiteral("sheetValueKind"), stringOrNull(sheetValueKind));
    }
    // The flag wins: a category set at the same time is not written.
    if (clearCategory)
        object.insert(QStringLiteral("clearCategory"), true);
    else
        putIfPresent(object, QStringLiteral("category"), category);
    return object;
}

QJsonObject DeleteTrainingBody::toJson() const {
    QJsonObject object;
    put(object, QStringLiteral("ids"), ids);
    return object;
}

Endpoint<ToolEnvelope<ListTrainingTypesResponse>> Endpoints::listTrainingTypes() {
    return RouteBuilding::post<ToolEnvelope<ListTrainingTypesResponse>>(
        QStringLiteral("/api/tools/list-training-types"), EmptyBody{}.toJson());
}

Endpoint<ToolEnvelope<AddTrainingTypeResponse>>
Endpoints::addTrainingType(const AddTrainingTypeBody& body) {
    return RouteBuilding::post<ToolEnvelope<AddTrainingTypeResponse>>(
        QStringLiteral("/api/tools/add-training-type"), body.toJson());
}

Endpoint<ToolEnvelope<AddTrainingTypeResponse>>
Endpoints::updateTrainingType(const UpdateTrainingTypeBody& body) {
    return RouteBuilding::post<ToolEnvelope<AddTrainingTypeResponse>>(
        QStringLiteral("/api/tools/update-training-type"), body.toJson());
}

Endpoint<ToolEnvelope<RemoveTrainingTypeResponse>>
Endpoints::removeTrainingType(const QString& typeId) {
    return RouteBuilding::post<ToolEnvelope<RemoveTrainingTypeResponse>>(
        QStringLiteral("/api/tools/remove-training-type"), RemoveTrainingTypeBody{typeId}.toJson());
}

Endpoint<ToolEnvelope<DeleteTrainingResponse>> Endpoints::deleteTraining(const QStringList& ids) {
    // The other routes here leave the access argument at its default; this one names it to get the
    // history refresh.
    return RouteBuilding::post<ToolEnvelope<DeleteTrainingResponse>>(
        QStringLiteral("/api/tools/delete-training"), DeleteTrainingBody{ids}.toJson(),
        RouteAccess::signedInRefreshesHistory);
}
