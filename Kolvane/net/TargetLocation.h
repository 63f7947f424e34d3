#pragma once

#include "net/JsonReader.h"

#include <QJsonObject>
#include <QMap>

#include <variant>

// Where the coach's macro targets are in the spreadsheet; tagged by "type".
struct TargetLocation {
    // Targets on each day's row, one column per macro.
    struct PerDayRow {
        QMap<QString, QString> columns;
        friend bool operator==(const PerDayRow&, const PerDayRow&) = default;
    };
    // Targets in fixed cells, one cell per macro.
    struct FixedCells {
        QMap<QString, QString> cells;
        friend bool operator==(const FixedCells&, const FixedCells&) = default;
    };
    // Targets in a small table whose rows are labelled in labelColumn.
    struct FixedTable {
        QString tableRange;
        QString labelColumn;
        QMap<QString, QString> macroColumns;
        friend bool operator==(const FixedTable&, const FixedTable&) = default;
    };

    std::variant<PerDayRow, FixedCells, FixedTable> value;

    // An unknown type fails with "Unknown targetLocation.type: <type>".
    static TargetLocation fromJson(const JsonReader& json);
    QJsonObject toJson() const;
    friend bool operator==(const TargetLocation&, const TargetLocation&) = default;
};
