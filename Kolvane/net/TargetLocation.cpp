/*
 * Converts the three kinds of target location to and from JSON, using "type" as the tag. fromJson
 * reads the tag first to learn which other keys to expect; toJson derives it from the variant's
 * current alternative. A new kind needs a branch in both.
 */
#include "net/TargetLocation.h"

#include "net/JsonFields.h"

using StringMap = QMap<QString, QString>;

TargetLocation TargetLocation::fromJson(const JsonReader& json) {
    const QString type = json.read<QString>(QStringLiteral("type"));
    if (type == QLatin1String("perDayRow"))
        return {PerDayRow{json.read<StringMap>(QStringLiteral("columns"))}};
    if (type == QLatin1String("fixedCells"))
        return {FixedCells{json.read<StringMap>(QStringLiteral("cells"))}};
    if (type == QLatin1String("fixedTable"))
        return {FixedTable{json.read<QString>(QStringLiteral("tableRange")),
                           json.read<QString>(QStringLiteral("labelColumn")),
                           json.read<StringMap>(QStringLiteral("macroColumns"))}};
    // No return follows, so this relies on failCorrupted not coming back. The failure is raised on
    // the "type" member, where the bad text is.
    json.member(QStringLiteral("type"))
        .failCorrupted(QStringLiteral("Unknown targetLocation.type: ") + type);
}

QJsonObject TargetLocation::toJson() const {
    QJsonObject object;
    // std::get_if gives null for alternatives not held, so one branch at most runs. A
    // default-constructed location holds an empty PerDayRow and is therefore written as
    // "perDayRow".
    if (const auto* row = std::get_if<PerDayRow>(&value)) {
        object.insert(QStringLiteral("type"), QStringLiteral("perDayRow"));
        JsonFields::put(object, QStringLiteral("columns"), row->columns);
    } else if (const auto* cells = std::get_if<FixedCells>(&value)) {
        object.insert(QStringLiteral("type"), QStringLiteral("fixedCells"));
        JsonFields::put(object, QStringLiteral("cells"), cells->cells);
    } else if (const auto* table = std::get_if<FixedTable>(&value)) {
        object.insert(QStringLiteral("type"), QStringLiteral("fixedTable"));
        JsonFields::put(object, QStringLiteral("tableRange"), table->tableRange);
        JsonFields::put(object, QStringLiteral("labelColumn"), table->labelColumn);
        JsonFields::put(object, QStringLiteral("macroColumns"), table->macroColumns);
    }
    return object;
}
