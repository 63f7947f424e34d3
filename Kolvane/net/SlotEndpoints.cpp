/*
 * Builds the requests that skip or restore a slot and that set or clear the verified flag of meal
 * entries, and decodes their answers. Arguments go into a body struct, its toJson gives the JSON,
 * and RouteBuilding::post wraps it with a ToolEnvelope response type. The two meal entry routes
 * ask for signedInRefreshesHistory; the slot routes keep the default access of post.
 */
#include "net/SlotEndpoints.h"

#include "net/JsonFields.h"
#include "net/RouteBuilding.h"

using JsonFields::put;
using JsonFields::putIfPresent;

// Serves unskipSlot as well, since UnskipSlotBody is an alias of this type; a member added here
// would reach both routes.
QJsonObject SkipSlotBody::toJson() const {
    return {{QStringLiteral("slotId"), slotId}, {QStringLiteral("date"), date}};
}

// Every member is optional, so callers must tell an absent "skipped" from false.
SkipSlotResponse SkipSlotResponse::fromJson(const JsonReader& json) {
    return {json.readIfPresent<bool>(QStringLiteral("skipped")),
            json.readIfPresent<QString>(QStringLiteral("slotId")),
            json.readIfPresent<QString>(QStringLiteral("date"))};
}

UnskipSlotResponse UnskipSlotResponse::fromJson(const JsonReader& json) {
    return {json.readIfPresent<bool>(QStringLiteral("unskipped")),
            json.readIfPresent<QString>(QStringLiteral("slotId")),
            json.readIfPresent<QString>(QStringLiteral("date"))};
}

QJsonObject VerifyMealEntriesBody::toJson() const {
    QJsonObject object;
    put(object, QStringLiteral("ids"), ids);
    // Without a chat reference the key is left out of the body.
    putIfPresent(object, QStringLiteral("chatRef"), chatRef);
    return object;
}

VerifyMealEntriesRestResponse::Macros
VerifyMealEntriesRestResponse::Macros::fromJson(const JsonReader& json) {
    return {json.readIfPresent<double>(QStringLiteral("kcal")),
            json.readIfPresent<double>(QStringLiteral("proteinG")),
            json.readIfPresent<double>(QStringLiteral("carbsG")),
            json.readIfPresent<double>(QStringLiteral("fatG"))};
}

VerifyMealEntriesRestResponse VerifyMealEntriesRestResponse::fromJson(const JsonReader& json) {
    // The totals are optional twice over: the object may be absent, and so may each number in it.
    // A missing number stays empty and is not read as 0.
    return {json.readIfPresent<qint64>(QStringLiteral("verifiedCount")),
            json.readIfPresent<Macros>(QStringLiteral("totalsAfter"))};
}

QJsonObject UnverifyEdit::toJson() const {
    return {{QStringLiteral("id"), id}, {QStringLiteral("changes"), changes.toJson()}};
}

// Nests three levels, each written by its own toJson: the edit list, the edit with its id, and the
// changes with the flag.
QJsonObject UnverifyBody::toJson() const {
    QJsonObject object;
    put(object, QStringLiteral("edits"), edits);
    return object;
}

Endpoint<ToolEnvelope<SkipSlotResponse>> Endpoints::skipSlot(const QString& slotId,
                                                             const QString& date) {
    return RouteBuilding::post<ToolEnvelope<SkipSlotResponse>>(
        QStringLiteral("/api/tools/skip-slot"), SkipSlotBody{slotId, date}.toJson());
}

Endpoint<ToolEnvelope<UnskipSlotResponse>> Endpoints::unskipSlot(const QString& slotId,
                                                                 const QString& date) {
    return RouteBuilding::post<ToolEnvelope<UnskipSlotResponse>>(
        QStringLiteral("/api/tools/unskip-slot"), UnskipSlotBody{slotId, date}.toJson());
}

Endpoint<ToolEnvelope<VerifyMealEntriesRestResponse>>
Endpoints::verifyMealEntries(const QStringList& ids,
                             const std::optional<CardActionChatRef>& chatRef) {
    return RouteBuilding::post<ToolEnvelope<VerifyMealEntriesRestResponse>>(
        QStringLiteral("/api/tools/verify-meal-entries"),
        VerifyMealEntriesBody{ids, chatRef}.toJson(), RouteAccess::signedInRefreshesHistory);
}

// Handles both directions despite the Unverify names of its body types: the flag is passed through
// as given.
Endpoint<ToolEnvelope<UpdateMealEntriesResponse>>
Endpoints::setMealEntriesVerified(const QStringList& ids, bool verified) {
    UnverifyBody body;
    // Ids "a" and "b" with false give two edits, {"id":"a","changes":{"verified":false}} and the
    // same for "b". Repeated ids are not merged, and an empty list builds a body without edits.
    for (const QString& id : ids)
        body.edits.append(UnverifyEdit{id, UnverifyChanges{verified}});
    return RouteBuilding::post<ToolEnvelope<UpdateMealEntriesResponse>>(
        QStringLiteral("/api/tools/update-meal-entries"), body.toJson(),
        RouteAccess::signedInRefreshesHistory);
}
