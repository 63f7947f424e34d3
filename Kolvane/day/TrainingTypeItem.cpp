/*
 * Converts a training type to and from JSON and words its spreadsheet mapping as one short line.
 * Reading and writing use the same eight keys, so a key renamed on one side must be renamed on the
 * other or the value is lost on the way back.
 */
#include "day/TrainingTypeItem.h"

#include "net/JsonFields.h"

using JsonFields::put;
using JsonFields::putIfPresent;

std::optional<QString> TrainingTypeItem::sheetMappingSummary() const {
    if (!sheetColumn || sheetColumn->isEmpty())
        return std::nullopt;
    // An empty label counts as missing: column "C" with label "" gives "sheet: C".
    const QString shown =
        sheetColumnLabel && !sheetColumnLabel->isEmpty() ? *sheetColumnLabel : *sheetColumn;
    QString summary = QStringLiteral("sheet: ") + shown;
    // A missing or unknown kind equals neither text, so the summary ends after the column.
    if (sheetValueKind == QLatin1String("minutes"))
        summary += QStringLiteral(", with minutes");
    else if (sheetValueKind == QLatin1String("checkbox"))
        summary += QStringLiteral(", checkbox");
    return summary;
}

TrainingTypeItem TrainingTypeItem::fromJson(const JsonReader& json) {
    // The values fill the fields by position. Neighbours share a type, so swapping two lines would
    // still compile.
    return {json.read<QString>(QStringLiteral("id")),
            json.read<QString>(QStringLiteral("name")),
            json.readIfPresent<QString>(QStringLiteral("category")),
            json.readIfPresent<qint64>(QStringLiteral("sortOrder")),
            json.readIfPresent<QString>(QStringLiteral("sheetColumn")),
            json.readIfPresent<QString>(QStringLiteral("sheetValueKind")),
            json.readIfPresent<QString>(QStringLiteral("sheetColumnLabel")),
            json.readIfPresent<QString>(QStringLiteral("lastLoggedAt"))};
}

QJsonObject TrainingTypeItem::toJson() const {
    QJsonObject object;
    put(object, QStringLiteral("id"), id);
    put(object, QStringLiteral("name"), name);
    putIfPresent(object, QStringLiteral("category"), category);
    putIfPresent(object, QStringLiteral("sortOrder"), sortOrder);
    putIfPresent(object, QStringLiteral("sheetColumn"), sheetColumn);
    putIfPresent(object, QStringLiteral("sheetValueKind"), sheetValueKind);
    putIfPresent(object, QStringLiteral("sheetColumnLabel"), sheetColumnLabel);
    putIfPresent(object, QStringLiteral("lastLoggedAt"), lastLoggedAt);
    return object;
}
