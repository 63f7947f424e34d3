#pragma once

#include "net/EffectiveRule.h"
#include "net/JsonReader.h"
#include "net/LoggedDataColumn.h"
#include "net/StrictEnumCoding.h"
#include "net/TargetLocation.h"

#include <QJsonObject>
#include <QMap>
#include <QStringList>

#include <optional>

// The analysed layout of the coach's spreadsheet: decoded from the backend's
// analysis, reviewed by the user and sent back on confirmation.
struct SheetMapping {
    using LoggedDataColumn = ::LoggedDataColumn;
    using TargetLocation = ::TargetLocation;
    using EffectiveRule = ::EffectiveRule;

    // A target label of the sheet matched to one of the app's day types.
    struct TargetCategory {
        QString sheetLabel;
        QString targetTypeName;
        double confidence = 0;

        static TargetCategory fromJson(const JsonReader& json);
        QJsonObject toJson() const;
        friend bool operator==(const TargetCategory&, const TargetCategory&) = default;
    };

    struct LocaleInfo {
        QString decimalSeparator;
        std::optional<QString> thousandsSeparator;
        QString dateFormat;

        static LocaleInfo fromJson(const JsonReader& json);
        QJsonObject toJson() const;
        friend bool operator==(const LocaleInfo&, const LocaleInfo&) = default;
    };

    struct Confidence {
        double dateColumn = 0;
        double locationStrategy = 0;
        double effectiveRule = 0;
        double targetCategories = 0;
        double loggedDataColumns = 0;
        double locale = 0;

        static Confidence fromJson(const JsonReader& json);
        QJsonObject toJson() const;
        friend bool operator==(const Confidence&, const Confidence&) = default;
    };

    // A checkup column found in the sheet.
    struct CheckupField {
        enum class FieldType {
            number, // "number"
            text,   // "text"
            yesNo   // "yes-no"
        };

        QString key;
        QString label;
        QString column;
        FieldType type = FieldType::text;
        bool required = false;
        double confidence = 0;
        std::optional<QString> unit;
        std::optional<QStringList> trainingTypeIds;
        std::optional<QString> trainingCategory;

        static CheckupField fromJson(const JsonReader& json);
        QJsonObject toJson() const;
        friend bool operator==(const CheckupField&, const CheckupField&) = default;
    };

    qint64 version = 0;
    QString sheetId;
    QString tabName;
    QString regionRange;
    QString dateColumn;
    qint64 headerRow = 0;
    QMap<QString, LoggedDataColumn> loggedDataColumns;
    TargetLocation targetLocation;
    EffectiveRule effectiveRule;
    QList<TargetCategory> targetCategories;
    QStringList readOnlyCells;
    LocaleInfo locale;
    Confidence confidence;
    QString analyzedAt; // as the backend writes it
    // Damaged or missing checkup fields read as none; the rest of the mapping
    // still counts.
    QList<CheckupField> checkupFields;

    static SheetMapping fromJson(const JsonReader& json);
    QJsonObject toJson() const;
    friend bool operator==(const SheetMapping&, const SheetMapping&) = default;
};

QString toString(SheetMapping::CheckupField::FieldType type);
std::optional<SheetMapping::CheckupField::FieldType>
checkupFieldTypeFromString(const QString& text);

template <>
struct JsonCoding<SheetMapping::CheckupField::FieldType>
    : StrictEnumCoding<SheetMapping::CheckupField::FieldType, checkupFieldTypeFromString> {};
