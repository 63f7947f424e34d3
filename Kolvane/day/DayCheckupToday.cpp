/*
 * Converts the day's checkup values and slot counts to and from JSON, and answers two lookups over
 * such lists. Both lookups are linear, work on the lists passed in rather than on a stored object,
 * and stop at the first matching key, so later duplicates have no effect.
 */
#include "day/DayCheckupToday.h"

using DayRecordHelpers::put;
using DayRecordHelpers::sameValue;

DayCheckupValue DayCheckupValue::fromJson(const JsonReader& json) {
    return {json.read<QString>(QStringLiteral("key")), json.read<QString>(QStringLiteral("value")),
            json.readIfPresent<QString>(QStringLiteral("filledAt"))};
}

QJsonObject DayCheckupValue::toJson() const {
    QJsonObject json;
    put(json, QStringLiteral("key"), key);
    put(json, QStringLiteral("value"), value);
    put(json, QStringLiteral("filledAt"), filledAt);
    return json;
}

DayCheckupSlotCompletion DayCheckupSlotCompletion::fromJson(const JsonReader& json) {
    // Filled by position: expected and filled share a type, so swapping these reads would still
    // compile.
    return {json.read<QString>(QStringLiteral("slotKey")),
            json.read<qint64>(QStringLiteral("expected")),
            json.read<qint64>(QStringLiteral("filled"))};
}

QJsonObject DayCheckupSlotCompletion::toJson() const {
    QJsonObject json;
    put(json, QStringLiteral("slotKey"), slotKey);
    put(json, QStringLiteral("expected"), expected);
    put(json, QStringLiteral("filled"), filled);
    return json;
}

DayCheckupCompletion
DayCheckupToday::completionForSlot(const std::optional<QString>& slotKey,
                                   const QList<DayCheckupSlotCompletion>& completions) {
    if (!slotKey)
        return DayCheckupCompletion::untouched();
    for (const DayCheckupSlotCompletion& entry : completions) {
        if (!sameValue(entry.slotKey, *slotKey))
            continue;
        // Has to come before the comparison below, where 0 filled of 0 expected would count as
        // complete.
        if (entry.expected < 1 || entry.filled == 0)
            return DayCheckupCompletion::untouched();
        // With 3 expected, 2 filled gives partial(2, 3), while 3 or 4 filled gives complete, which
        // carries no counts.
        if (entry.filled >= entry.expected)
            return DayCheckupCompletion::complete();
        return DayCheckupCompletion::partial(entry.filled, entry.expected);
    }
    return DayCheckupCompletion::untouched();
}

// An entry whose value is an empty string still returns that string; nothing comes back only when
// no entry has the key.
std::optional<QString> DayCheckupToday::valueForKey(const QString& key,
                                                    const QList<DayCheckupValue>& values) {
    for (const DayCheckupValue& entry : values) {
        if (sameValue(entry.key, key))
            return entry.value;
    }
    return std::nullopt;
}

DayCheckupToday DayCheckupToday::fromJson(const JsonReader& json) {
    return {json.read<QList<DayCheckupValue>>(QStringLiteral("values")),
            json.read<QList<DayCheckupSlotCompletion>>(QStringLiteral("slots"))};
}

QJsonObject DayCheckupToday::toJson() const {
    QJsonObject json;
    put(json, QStringLiteral("values"), values);
    put(json, QStringLiteral("slots"), slots_);
    return json;
}
