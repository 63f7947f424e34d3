#pragma once

#include "net/JsonReader.h"

#include <QJsonObject>

#include <variant>

// From when a target written in the coach's spreadsheet applies; tagged by
// "type".
struct EffectiveRule {
    // From the row's date shifted by offsetDays.
    struct RowDate {
        qint64 offsetDays;
        friend bool operator==(const RowDate&, const RowDate&) = default;
    };
    // From the date in a fixed cell.
    struct FixedCell {
        QString cell;
        friend bool operator==(const FixedCell&, const FixedCell&) = default;
    };
    struct UntilChanged {
        friend bool operator==(const UntilChanged&, const UntilChanged&) = default;
    };
    struct Immediate {
        friend bool operator==(const Immediate&, const Immediate&) = default;
    };

    std::variant<RowDate, FixedCell, UntilChanged, Immediate> value;

    // An unknown type fails with "Unknown effectiveRule.type: <type>".
    static EffectiveRule fromJson(const JsonReader& json);
    QJsonObject toJson() const;
    friend bool operator==(const EffectiveRule&, const EffectiveRule&) = default;
};
