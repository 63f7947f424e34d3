/*
 * Builds the request descriptions for linking Google, mapping and syncing the sheet, and answering
 * target suggestions. A body struct turns the arguments into JSON, and RouteBuilding joins that
 * with the path and response type into the Endpoint handed back to the caller. Routes without a
 * body go through make with std::nullopt and name signedIn themselves; the others use post and
 * leave its access argument at the default.
 */
#include "net/SheetEndpoints.h"

#include "net/JsonFields.h"
#include "net/RouteBuilding.h"

namespace {

// Treats an empty text like an absent one: with hint "" and tabName "May",
// AnalyzeSheetBody::toJson gives {"tabName":"May"}.
void putIfNotEmpty(QJsonObject& object, const QString& key, const std::optional<QString>& value) {
    if (value && !value->isEmpty())
        object.insert(key, *value);
}

// Response appears only in the return type, so it can't be deduced and callers have to name it.
template <class Response>
Endpoint<Response> postWithoutBody(const QString& path) {
    return RouteBuilding::make<Response>(HTTPMethod::POST, path, std::nullopt,
                                         RouteAccess::signedIn);
}

} // namespace

QJsonObject GoogleConfirmFileBody::toJson() const {
    return {{QStringLiteral("fileId"), fileId}, {QStringLiteral("fileName"), fileName}};
}

QJsonObject AnalyzeSheetBody::toJson() const {
    // With no usable hint the object stays empty, and analyzeSheet still hands it to post as the
    // body.
    QJsonObject object;
    putIfNotEmpty(object, QStringLiteral("hint"), hint);
    putIfNotEmpty(object, QStringLiteral("tabName"), tabName);
    putIfNotEmpty(object, QStringLiteral("regionRange"), regionRange);
    return object;
}

// The four numbers are written unconditionally, so a target left at its default goes out as 0 and
// is not omitted.
QJsonObject ConfirmTargetSuggestionBody::toJson() const {
    return {
        {QStringLiteral("proteinG"), proteinG},   {QStringLiteral("carbsG"), carbsG},
        {QStringLiteral("fatG"), fatG},           {QStringLiteral("kcal"), kcal},
        {QStringLiteral("setOnDate"), setOnDate}, {QStringLiteral("suggestionKey"), suggestionKey}};
}

Endpoint<GoogleConnectPrepareResponse> Endpoints::googlePrepare(const QString& state) {
    Endpoint<GoogleConnectPrepareResponse> endpoint =
        postWithoutBody<GoogleConnectPrepareResponse>(QStringLiteral("/api/google/prepare"));
    // The helper takes just a path, so the state is added to the query afterwards.
    endpoint.query.append({QStringLiteral("state"), state});
    return endpoint;
}

Endpoint<GoogleTokenResponse> Endpoints::googleToken() {
    return postWithoutBody<GoogleTokenResponse>(QStringLiteral("/api/google/token"));
}

Endpoint<EmptyResponse> Endpoints::googleConfirmFile(const QString& fileId,
                                                     const QString& fileName) {
    // Both arguments are QStrings placed by position, so swapping them would compile and send the
    // name as the id.
    return RouteBuilding::post<EmptyResponse>(QStringLiteral("/api/google/confirm-file"),
                                              GoogleConfirmFileBody{fileId, fileName}.toJson());
}

Endpoint<MentorSheetStatus> Endpoints::googleStatus() {
    return RouteBuilding::make<MentorSheetStatus>(
        HTTPMethod::GET, QStringLiteral("/api/google/status"), std::nullopt, RouteAccess::signedIn);
}

Endpoint<AnalyzeSheetResponse> Endpoints::analyzeSheet(const std::optional<QString>& hint,
                                                       const std::optional<QString>& tabName,
                                                       const std::optional<QString>& regionRange) {
    // The braces fill the body in member order; three arguments of one type make a mix-up
    // invisible to the compiler.
    return RouteBuilding::post<AnalyzeSheetResponse>(
        QStringLiteral("/api/tools/analyze-sheet"),
        AnalyzeSheetBody{hint, tabName, regionRange}.toJson());
}

Endpoint<EmptyResponse> Endpoints::confirmSheetMapping(const SheetMapping& mapping) {
    return RouteBuilding::post<EmptyResponse>(QStringLiteral("/api/tools/confirm-sheet-mapping"),
                                              ConfirmSheetMappingBody{mapping}.toJson());
}

Endpoint<SyncMentorSheetResponse> Endpoints::syncMentorSheet() {
    return RouteBuilding::post<SyncMentorSheetResponse>(
        QStringLiteral("/api/tools/sync-mentor-sheet"), EmptyBody{}.toJson());
}

Endpoint<EmptyResponse> Endpoints::disconnectMentorSheet() {
    return RouteBuilding::post<EmptyResponse>(QStringLiteral("/api/tools/disconnect-mentor-sheet"),
                                              EmptyBody{}.toJson());
}

Endpoint<EmptyResponse>
Endpoints::confirmTargetSuggestion(const ConfirmTargetSuggestionBody& body) {
    return RouteBuilding::post<EmptyResponse>(QStringLiteral("/api/sync/target-suggestion/confirm"),
                                              body.toJson());
}

Endpoint<EmptyResponse> Endpoints::rejectTargetSuggestion(const QString& suggestionKey) {
    return RouteBuilding::post<EmptyResponse>(QStringLiteral("/api/sync/target-suggestion/reject"),
                                              RejectTargetSuggestionBody{suggestionKey}.toJson());
}
