#pragma once

#include "day/DayRecordHelpers.h"
#include "net/JsonReader.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

// Where the checkup's field list comes from.
enum class DayCheckupFieldSource {
    sheet,
    default_,
    unknown
};
QString toString(DayCheckupFieldSource source);
std::optional<DayCheckupFieldSource> dayCheckupFieldSourceFromString(const QString& text);

// The kind of input a checkup field takes.
enum class DayCheckupInputKind {
    number,
    text,
    yesNo,
    unknown
};
QString toString(DayCheckupInputKind kind);
std::optional<DayCheckupInputKind> dayCheckupInputKindFromString(const QString& text);

// In which checkup a field is asked. Never decoded: a field keeps the text it
// was sent, read through DayCheckupField::resolvedSlot.
enum class DayCheckupSlot {
    morning,
    evening,
    both
};
QString toString(DayCheckupSlot slot);

// Only "sheet" and "unknown" name their own case; every other text is the
// default list.
template <>
struct JsonCoding<DayCheckupFieldSource> {
    static DayCheckupFieldSource read(const JsonReader& reader) {
        const auto source = dayCheckupFieldSourceFromString(reader.toString());
        return source == DayCheckupFieldSource::unknown ? DayCheckupFieldSource::unknown
               : source == DayCheckupFieldSource::sheet ? DayCheckupFieldSource::sheet
                                                        : DayCheckupFieldSource::default_;
    }
    static QString typeName() { return QStringLiteral("Source"); }
};
template <>
struct JsonCoding<DayCheckupInputKind> {
    static DayCheckupInputKind read(const JsonReader& reader) {
        return dayCheckupInputKindFromString(reader.toString())
            .value_or(DayCheckupInputKind::unknown);
    }
    static QString typeName() { return QStringLiteral("InputKind"); }
};

// The training types (or a category) a checkup field is linked to.
struct DayCheckupTrainingLink {
    QList<QString> typeIds;
    QList<QString> typeNames;
    std::optional<QString> category;

    // Also reads the single-value keys "typeId" and "typeName", which older
    // answers send in place of the lists; they are never written.
    static DayCheckupTrainingLink fromJson(const JsonReader& json);
    QJsonObject toJson() const;

    // No type ids and no category: the link says nothing.
    bool isEmpty() const { return typeIds.isEmpty() && category.value_or(QString()).isEmpty(); }

    auto members() const { return std::tie(typeIds, typeNames, category); }
    friend bool operator==(const DayCheckupTrainingLink& lhs, const DayCheckupTrainingLink& rhs) {
        return DayRecordHelpers::sameValue(lhs, rhs);
    }
};

// One field of the checkup form. Only the key is strict.
struct DayCheckupField {
    using InputKind = DayCheckupInputKind;
    using Slot = DayCheckupSlot;
    using TrainingLink = DayCheckupTrainingLink;

    QString key; // the form treats the key "weight" as the weight field
    QString label;
    DayCheckupInputKind inputKind = DayCheckupInputKind::unknown;
    std::optional<QString> unit;
    bool required = false;
    std::optional<QString> slot; // "morning", "evening" or "both", as it arrived
    std::optional<DayCheckupTrainingLink> trainingLink;
    std::optional<DayCheckupTrainingLink> trainingLinkSuggestion;
    std::optional<bool> readOnly;

    // "evening" and "both" name their slot; anything else is the morning.
    DayCheckupSlot resolvedSlot() const;

    static DayCheckupField fromJson(const JsonReader& json);
    QJsonObject toJson() const;

    auto members() const {
        return std::tie(key, label, inputKind, unit, required, slot, trainingLink,
                        trainingLinkSuggestion, readOnly);
    }
    friend bool operator==(const DayCheckupField& lhs, const DayCheckupField& rhs) {
        return DayRecordHelpers::sameValue(lhs, rhs);
    }
};

// The checkup's field definitions.
struct DayCheckupFieldDefs {
    using Source = DayCheckupFieldSource;
    using Field = DayCheckupField;

    DayCheckupFieldSource source = DayCheckupFieldSource::default_;
    QList<DayCheckupField> fields;

    static DayCheckupFieldDefs fromJson(const JsonReader& json);
    QJsonObject toJson() const;

    auto members() const { return std::tie(source, fields); }
    friend bool operator==(const DayCheckupFieldDefs& lhs, const DayCheckupFieldDefs& rhs) {
        return DayRecordHelpers::sameValue(lhs, rhs);
    }
};
