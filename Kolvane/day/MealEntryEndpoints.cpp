/*
 * Builds the requests that add, resize, reassign, delete and propose meal entries. Each endpoint
 * function fills a body struct, turns it into JSON and passes it to RouteBuilding::post with its
 * path; the template argument names the type of the answer. Nothing is sent here: the caller gives
 * the returned Endpoint to the API client.
 */
#include "day/MealEntryEndpoints.h"

#include "net/JsonFields.h"
#include "net/RouteBuilding.h"

using JsonFields::put;
using JsonFields::putIfPresent;

namespace {

// Shared by the amount and the meal-type edits, which differ only in what "changes" holds.
const QString updateMealEntriesPath = QStringLiteral("/api/tools/update-meal-entries");

} // namespace

QJsonObject AddMealEntryInput::toJson() const {
    QJsonObject object;
    put(object, QStringLiteral("foodId"), foodId);
    put(object, QStringLiteral("mealType"), mealType);
    // The amount may be absent, hence putIfPresent, unlike the two required fields above.
    putIfPresent(object, QStringLiteral("amountG"), amountG);
    return object;
}

QJsonObject AddMealEntriesBody::toJson() const {
    QJsonObject object;
    put(object, QStringLiteral("entries"), entries);
    putIfPresent(object, QStringLiteral("date"), date);
    return object;
}

QJsonObject UpdateEdit::toJson() const {
    // An amount edit reads {"id": "a", "changes": {"amountG": 150}}; the inner object comes from
    // UpdateAmountChanges.
    return {{QStringLiteral("id"), id}, {QStringLiteral("changes"), changes.toJson()}};
}

QJsonObject UpdateMealEntriesBody::toJson() const {
    QJsonObject object;
    put(object, QStringLiteral("edits"), edits);
    return object;
}

QJsonObject UpdateMealTypeEdit::toJson() const {
    // Same shape as UpdateEdit, with a meal type inside: {"id": "a", "changes": {"mealType":
    // "lunch"}}.
    return {{QStringLiteral("id"), id}, {QStringLiteral("changes"), changes.toJson()}};
}

QJsonObject UpdateMealTypeBody::toJson() const {
    QJsonObject object;
    put(object, QStringLiteral("edits"), edits);
    return object;
}

QJsonObject DeleteMealEntriesBody::toJson() const {
    QJsonObject object;
    put(object, QStringLiteral("ids"), ids);
    return object;
}

QJsonObject ProposeMealPlanBody::toJson() const {
    QJsonObject object;
    putIfPresent(object, QStringLiteral("date"), date);
    putIfPresent(object, QStringLiteral("mealType"), mealType);
    return object;
}

Endpoint<ToolEnvelope<AddMealEntriesOutput>>
Endpoints::addMealEntries(const QList<AddMealEntryInput>& entries,
                          const std::optional<QString>& date) {
    return RouteBuilding::post<ToolEnvelope<AddMealEntriesOutput>>(
        QStringLiteral("/api/tools/add-meal-entries"), AddMealEntriesBody{entries, date}.toJson(),
        RouteAccess::signedInRefreshesHistory);
}

Endpoint<ToolEnvelope<UpdateMealEntriesResponse>>
Endpoints::updateMealEntryAmount(const QString& id, qint64 amountG) {
    // Goes through the list version, so a single edit and a batch share one body format.
    return updateMealEntryAmounts({{id, amountG}});
}

Endpoint<ToolEnvelope<UpdateMealEntriesResponse>>
Endpoints::updateMealEntryAmounts(const QList<QPair<QString, qint64>>& edits) {
    UpdateMealEntriesBody body;
    // The pairs are neither checked nor merged: order and repeated ids pass through, and an empty
    // list still builds a request, which is why MealDeviationModel::save() tests for one first.
    for (const auto& [id, amountG] : edits)
        body.edits.append(UpdateEdit{id, UpdateAmountChanges{amountG}});
    return RouteBuilding::post<ToolEnvelope<UpdateMealEntriesResponse>>(
        updateMealEntriesPath, body.toJson(), RouteAccess::signedInRefreshesHistory);
}

Endpoint<ToolEnvelope<UpdateMealEntriesResponse>>
Endpoints::updateMealEntryMealType(const QString& id, const QString& mealType) {
    // The outer braces fill the struct, the inner ones its list of one edit.
    const UpdateMealTypeBody body{{UpdateMealTypeEdit{id, UpdateMealTypeChanges{mealType}}}};
    return RouteBuilding::post<ToolEnvelope<UpdateMealEntriesResponse>>(
        updateMealEntriesPath, body.toJson(), RouteAccess::signedInRefreshesHistory);
}

Endpoint<ToolEnvelope<DeleteMealEntriesResponse>>
Endpoints::deleteMealEntries(const QStringList& ids) {
    // The ids go out as given; leaving out entries that are already deleted is up to the caller.
    return RouteBuilding::post<ToolEnvelope<DeleteMealEntriesResponse>>(
        QStringLiteral("/api/tools/delete-meal-entries"), DeleteMealEntriesBody{ids}.toJson(),
        RouteAccess::signedInRefreshesHistory);
}

Endpoint<ToolEnvelope<ProposeMealPlanPreview>>
Endpoints::proposeMealPlan(const std::optional<QString>& date,
                           const std::optional<QString>& mealType) {
    // Passes no access argument, unlike the calls above, because a preview must not refresh the
    // history.
    return RouteBuilding::post<ToolEnvelope<ProposeMealPlanPreview>>(
        QStringLiteral("/api/tools/propose-meal-plan"),
        ProposeMealPlanBody{date, mealType}.toJson());
}
