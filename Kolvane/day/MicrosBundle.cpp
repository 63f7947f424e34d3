/*
 * Reads and writes a day's micronutrient amounts and targets as JSON, with the same keys in both
 * directions. The bundle nests the targets as one object and keeps the amounts as raw JSON values,
 * while the other maps have typed values.
 */
#include "day/MicrosBundle.h"

using DayRecordHelpers::put;

MicrosTargets MicrosTargets::fromJson(const JsonReader& json) {
    MicrosTargets targets;
    // Values and units are required; directions may be absent and then stays unset.
    targets.values = json.read<QMap<QString, double>>(QStringLiteral("values"));
    targets.units = json.read<QMap<QString, QString>>(QStringLiteral("units"));
    targets.directions = json.readIfPresent<QMap<QString, QString>>(QStringLiteral("directions"));
    return targets;
}

QJsonObject MicrosTargets::toJson() const {
    QJsonObject json;
    put(json, QStringLiteral("values"), values);
    put(json, QStringLiteral("units"), units);
    put(json, QStringLiteral("directions"), directions);
    return json;
}

MicrosBundle MicrosBundle::fromJson(const JsonReader& json) {
    MicrosBundle bundle;
    // Read member by member: a null amount is a value here, not a missing one.
    const JsonReader daily = json.member(QStringLiteral("dailyMicros"));
    // Checked before the keys are walked, so a list or a number here counts as a type mismatch,
    // not as an empty map.
    if (!daily.isObject())
        daily.failTypeMismatch(QStringLiteral("Dictionary"));
    for (const QString& key : daily.keys())
        bundle.dailyMicros.insert(key, daily.member(key).read<JSONValue>());
    bundle.microTargets = json.read<MicrosTargets>(QStringLiteral("microTargets"));
    bundle.microConfidence =
        json.readIfPresent<QMap<QString, QString>>(QStringLiteral("microConfidence"));
    // Absent stays distinct from false.
    bundle.hasMealsToday = json.readIfPresent<bool>(QStringLiteral("hasMealsToday"));
    return bundle;
}

QJsonObject MicrosBundle::toJson() const {
    QJsonObject json;
    put(json, QStringLiteral("dailyMicros"), dailyMicros);
    put(json, QStringLiteral("microTargets"), microTargets);
    put(json, QStringLiteral("microConfidence"), microConfidence);
    put(json, QStringLiteral("hasMealsToday"), hasMealsToday);
    return json;
}
