/*
 * Converts day-structure slots and their weekday overrides between JSON and structs. The slot
 * reads each field with tryRead and falls back to a default, while an override uses the strict
 * reads, so the two react differently to bad input. Both writers pass optional fields through
 * putIfPresent and the rest through put.
 */
#include "day/DayStructureSlot.h"

#include "net/JsonFields.h"

#include <QUuid>

using JsonFields::put;
using JsonFields::putIfPresent;

// The braces fill the struct by position, so the order here must match the order of its members.
WeekdayOverride WeekdayOverride::fromJson(const JsonReader& json) {
    return {json.read<QString>(QStringLiteral("weekday")),
            json.readIfPresent<QString>(QStringLiteral("usualTime")),
            json.read<bool>(QStringLiteral("hidden"))};
}

QJsonObject WeekdayOverride::toJson() const {
    QJsonObject object;
    put(object, QStringLiteral("weekday"), weekday);
    putIfPresent(object, QStringLiteral("usualTime"), usualTime);
    put(object, QStringLiteral("hidden"), hidden);
    return object;
}

DayStructureSlot DayStructureSlot::fromJson(const JsonReader& json) {
    DayStructureSlot slot;
    // The replacement id is made anew on each read, so a slot sent without one does not compare
    // equal to its earlier copy.
    slot.id = json.tryRead<QString>(QStringLiteral("id"))
                  .value_or(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
    // Falls back to the member's own initial value, which keeps the default in one place, the
    // struct.
    slot.slotType = json.tryRead<QString>(QStringLiteral("slotType")).value_or(slot.slotType);
    slot.name = json.tryRead<QString>(QStringLiteral("name")).value_or(QString());
    slot.usualTime = json.tryRead<QString>(QStringLiteral("usualTime"));
    slot.sortOrder = json.tryRead<qint64>(QStringLiteral("sortOrder")).value_or(0);
    // One unreadable override empties the list: of three overrides with one lacking `hidden`, none
    // is kept.
    slot.weekdayOverrides = json.tryRead<QList<WeekdayOverride>>(QStringLiteral("weekdayOverrides"))
                                .value_or(QList<WeekdayOverride>{});
    slot.mealType = json.tryRead<QString>(QStringLiteral("mealType"));
    slot.trainingCategory = json.tryRead<QString>(QStringLiteral("trainingCategory"));
    slot.trainingTypeId = json.tryRead<QString>(QStringLiteral("trainingTypeId"));
    return slot;
}

QJsonObject DayStructureSlot::toJson() const {
    QJsonObject object;
    put(object, QStringLiteral("id"), id);
    put(object, QStringLiteral("slotType"), slotType);
    put(object, QStringLiteral("name"), name);
    putIfPresent(object, QStringLiteral("usualTime"), usualTime);
    put(object, QStringLiteral("sortOrder"), sortOrder);
    put(object, QStringLiteral("weekdayOverrides"), weekdayOverrides);
    putIfPresent(object, QStringLiteral("mealType"), mealType);
    putIfPresent(object, QStringLiteral("trainingCategory"), trainingCategory);
    putIfPresent(object, QStringLiteral("trainingTypeId"), trainingTypeId);
    return object;
}
