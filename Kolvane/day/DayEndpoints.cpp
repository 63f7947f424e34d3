/*
 * Builds the requests that read or change a day's type, slots and meals, and parses two of the
 * replies. The named constructors fill an UpdateDaySlotBody with the fields of one action, its
 * toJson() turns that into an object, and the functions in Endpoints pair such a body with a path
 * and the reply type the caller gets back.
 */
#include "day/DayEndpoints.h"

#include "net/JsonFields.h"
#include "net/RouteBuilding.h"

using JsonFields::put;
using JsonFields::putIfPresent;

// Both keys are written whatever they hold, so an empty date goes out as an empty string.
QJsonObject SetDayTypeBody::toJson() const {
    return {{QStringLiteral("targetTypeId"), targetTypeId}, {QStringLiteral("date"), date}};
}

SetDayTypeResponse SetDayTypeResponse::fromJson(const JsonReader& json) {
    // The braces fill the struct by position, so the reads must keep the order of its fields.
    // Swapping two of the neighbouring strings would still compile.
    return {json.readIfPresent<bool>(QStringLiteral("ok")),
            json.readIfPresent<QString>(QStringLiteral("localDate")),
            json.readIfPresent<QString>(QStringLiteral("targetTypeId")),
            json.readIfPresent<QString>(QStringLiteral("source"))};
}

UpdateDaySlotBody UpdateDaySlotBody::add(const QString& slotType, const QString& name,
                                         const std::optional<QString>& usualTime,
                                         const std::optional<QString>& mealType) {
    UpdateDaySlotBody body;
    body.action = QStringLiteral("add");
    body.slotType = slotType;
    body.name = name;
    body.usualTime = usualTime;
    // A meal type given with any other slot type is dropped: add("training", name, time, "lunch")
    // leaves mealType empty.
    if (slotType == QLatin1String("meal"))
        body.mealType = mealType;
    return body;
}

UpdateDaySlotBody UpdateDaySlotBody::rename(const QString& slotId, const QString& name) {
    UpdateDaySlotBody body;
    body.action = QStringLiteral("rename");
    body.slotId = slotId;
    body.name = name;
    return body;
}

UpdateDaySlotBody UpdateDaySlotBody::changeTime(const QString& slotId, const QString& usualTime,
                                                const std::optional<QString>& weekday) {
    UpdateDaySlotBody body;
    body.action = QStringLiteral("changeTime");
    body.slotId = slotId;
    body.usualTime = usualTime;
    body.weekday = weekday;
    return body;
}

UpdateDaySlotBody UpdateDaySlotBody::reorder(const QString& slotId, qint64 sortOrder) {
    UpdateDaySlotBody body;
    body.action = QStringLiteral("reorder");
    body.slotId = slotId;
    // The position is passed on as given, with no check of its range or of clashes with other
    // slots.
    body.sortOrder = sortOrder;
    return body;
}

// The category and the type are independent here: the caller may give either, both or neither, and
// with neither the body holds just the action and the slot id.
UpdateDaySlotBody
UpdateDaySlotBody::changeTrainingBinding(const QString& slotId,
                                         const std::optional<QString>& trainingCategory,
                                         const std::optional<QString>& trainingTypeId) {
    UpdateDaySlotBody body;
    body.action = QStringLiteral("changeTrainingBinding");
    body.slotId = slotId;
    body.trainingCategory = trainingCategory;
    body.trainingTypeId = trainingTypeId;
    return body;
}

// Only the action is written unconditionally, which lets one struct serve five kinds of edit.
// After rename("s1", "Lunch") the action, slotId and name are set, and the other seven optionals
// are empty when they reach putIfPresent.
QJsonObject UpdateDaySlotBody::toJson() const {
    QJsonObject object;
    put(object, QStringLiteral("action"), action);
    putIfPresent(object, QStringLiteral("slotId"), slotId);
    putIfPresent(object, QStringLiteral("slotType"), slotType);
    putIfPresent(object, QStringLiteral("name"), name);
    putIfPresent(object, QStringLiteral("usualTime"), usualTime);
    putIfPresent(object, QStringLiteral("sortOrder"), sortOrder);
    putIfPresent(object, QStringLiteral("weekday"), weekday);
    putIfPresent(object, QStringLiteral("mealType"), mealType);
    putIfPresent(object, QStringLiteral("trainingCategory"), trainingCategory);
    putIfPresent(object, QStringLiteral("trainingTypeId"), trainingTypeId);
    return object;
}

QJsonObject RepeatDayBody::toJson() const {
    return {{QStringLiteral("sourceDate"), sourceDate}, {QStringLiteral("targetDate"), targetDate}};
}

RepeatDayResponse RepeatDayResponse::fromJson(const JsonReader& json) {
    // Filled by position, like SetDayTypeResponse. A missing count stays empty here and becomes 0
    // only in copiedCount().
    return {json.readIfPresent<qint64>(QStringLiteral("copied")),
            json.readIfPresent<QString>(QStringLiteral("strategy")),
            json.readIfPresent<QString>(QStringLiteral("sourceDate")),
            json.readIfPresent<QString>(QStringLiteral("targetDate"))};
}

Endpoint<SetDayTypeResponse> Endpoints::setDayType(const QString& targetTypeId,
                                                   const QString& date) {
    return RouteBuilding::post<SetDayTypeResponse>(QStringLiteral("/api/tools/set-day-type"),
                                                   SetDayTypeBody{targetTypeId, date}.toJson());
}

Endpoint<ToolEnvelope<DayStructureResponse>> Endpoints::getDayStructure() {
    return RouteBuilding::post<ToolEnvelope<DayStructureResponse>>(
        QStringLiteral("/api/tools/get-day-structure"), EmptyBody{}.toJson());
}

Endpoint<ToolEnvelope<UpdateDaySlotResponse>>
Endpoints::updateDaySlot(const UpdateDaySlotBody& body) {
    // The body is sent as it stands, without checking that its fields suit its action, so it
    // should come from one of the named constructors.
    return RouteBuilding::post<ToolEnvelope<UpdateDaySlotResponse>>(
        QStringLiteral("/api/tools/update-day-slot"), body.toJson());
}

Endpoint<ToolEnvelope<RemoveDaySlotResponse>> Endpoints::removeDaySlot(const QString& slotId) {
    return RouteBuilding::post<ToolEnvelope<RemoveDaySlotResponse>>(
        QStringLiteral("/api/tools/remove-day-slot"), RemoveDaySlotBody{slotId}.toJson());
}

Endpoint<ToolEnvelope<RepeatDayResponse>> Endpoints::repeatDay(const QString& sourceDate,
                                                               const QString& targetDate) {
    // Source comes first, then target. Both are plain strings, so exchanged arguments would
    // compile and copy the meals the wrong way.
    return RouteBuilding::post<ToolEnvelope<RepeatDayResponse>>(
        QStringLiteral("/api/tools/repeat-day"), RepeatDayBody{sourceDate, targetDate}.toJson());
}
