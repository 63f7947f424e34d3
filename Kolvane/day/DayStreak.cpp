/*
 * Maps the streak to and from JSON under the same three keys in both directions.
 */
#include "day/DayStreak.h"

using DayRecordHelpers::put;

DayStreak DayStreak::fromJson(const JsonReader& json) {
    DayStreak streak;
    streak.current = json.read<qint64>(QStringLiteral("current"));
    streak.longest = json.read<qint64>(QStringLiteral("longest"));
    // Read with readIfPresent because a streak may have no perfect day yet, while both counts are
    // read as plain values.
    streak.lastPerfectDate = json.readIfPresent<QString>(QStringLiteral("lastPerfectDate"));
    return streak;
}

QJsonObject DayStreak::toJson() const {
    QJsonObject json;
    put(json, QStringLiteral("current"), current);
    put(json, QStringLiteral("longest"), longest);
    put(json, QStringLiteral("lastPerfectDate"), lastPerfectDate);
    return json;
}
