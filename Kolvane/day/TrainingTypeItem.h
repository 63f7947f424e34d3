#pragma once

#include "net/JsonReader.h"

#include <QJsonObject>

#include <optional>

// One kind of training in the user's catalogue, optionally mapped to a column
// of the coach's spreadsheet.
struct TrainingTypeItem {
    QString id;
    QString name;
    std::optional<QString> category;
    std::optional<qint64> sortOrder;
    std::optional<QString> sheetColumn;
    std::optional<QString> sheetValueKind; // "minutes" or "checkbox"
    std::optional<QString> sheetColumnLabel;
    std::optional<QString> lastLoggedAt; // as the backend sends it

    // "sheet: <label or column>" with ", with minutes" or ", checkbox" for the
    // known value kinds; nothing without a column.
    std::optional<QString> sheetMappingSummary() const;

    static TrainingTypeItem fromJson(const JsonReader& json);
    QJsonObject toJson() const;
    friend bool operator==(const TrainingTypeItem&, const TrainingTypeItem&) = default;
};
