#pragma once

#include "net/JSONValue.h"
#include "net/JsonReader.h"

#include <QList>
#include <QString>

#include <optional>

// The kind of a logged checkup field as the "logCheckup" tool describes it.
// Strict: any other text fails the definition that carries it.
enum class CheckupFieldType {
    number,
    text,
    yesNo
};

template <>
struct JsonCoding<CheckupFieldType> {
    static CheckupFieldType read(const JsonReader& reader);
    static QString typeName() { return QStringLiteral("CheckupFieldType"); }
};

// The definition of the field a check-in logged.
struct CheckupFieldDef {
    QString key;
    QString label;
    QString column; // the coach sheet's column
    CheckupFieldType type = CheckupFieldType::text;
    bool required = false;
    double confidence = 0;
    std::optional<QString> unit;

    static CheckupFieldDef fromJson(const JsonReader& json);
    friend bool operator==(const CheckupFieldDef&, const CheckupFieldDef&) = default;
};

// One logged value. A definition that does not read is dropped on its own;
// the check-in stays, without it.
struct CheckupCheckin {
    QString fieldKey;
    QString value;
    std::optional<CheckupFieldDef> def;

    static CheckupCheckin fromJson(const JsonReader& json);
    friend bool operator==(const CheckupCheckin&, const CheckupCheckin&) = default;
};

// A "logCheckup" call's output: the day and what was logged on it.
struct CheckupCardData {
    QString localDate;
    QList<CheckupCheckin> checkins;

    static CheckupCardData fromJson(const JsonReader& json);
    // Nothing when the output does not read (a non-string value included).
    static std::optional<CheckupCardData> fromToolOutput(const JSONValue& output);
    friend bool operator==(const CheckupCardData&, const CheckupCardData&) = default;
};
