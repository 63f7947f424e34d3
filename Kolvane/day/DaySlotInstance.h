#pragma once

#include "day/DayRecordHelpers.h"
#include "net/JsonReader.h"

#include <QJsonObject>
#include <QString>

#include <optional>

// What a slot of the day is for.
enum class DaySlotType {
    checkup,
    meal,
    training,
    unknown
};
QString toString(DaySlotType type);
std::optional<DaySlotType> daySlotTypeFromString(const QString& text);

// Whether a slot is still ahead, done or skipped.
enum class DaySlotState {
    done,
    skipped,
    upcoming,
    unknown
};
QString toString(DaySlotState state);
std::optional<DaySlotState> daySlotStateFromString(const QString& text);

// What a training slot is bound to: a training type or a category.
enum class DayTrainingBindingKind {
    category,
    type,
    unknown
};
QString toString(DayTrainingBindingKind kind);
std::optional<DayTrainingBindingKind> dayTrainingBindingKindFromString(const QString& text);

// Text the app does not know reads as `unknown`.
template <>
struct JsonCoding<DaySlotType> {
    static DaySlotType read(const JsonReader& reader) {
        return daySlotTypeFromString(reader.toString()).value_or(DaySlotType::unknown);
    }
    static QString typeName() { return QStringLiteral("SlotType"); }
};
template <>
struct JsonCoding<DaySlotState> {
    static DaySlotState read(const JsonReader& reader) {
        return daySlotStateFromString(reader.toString()).value_or(DaySlotState::unknown);
    }
    static QString typeName() { return QStringLiteral("SlotState"); }
};
template <>
struct JsonCoding<DayTrainingBindingKind> {
    static DayTrainingBindingKind read(const JsonReader& reader) {
        return dayTrainingBindingKindFromString(reader.toString())
            .value_or(DayTrainingBindingKind::unknown);
    }
    static QString typeName() { return QStringLiteral("Kind"); }
};

// The training type or category a training slot is bound to.
struct DaySlotTrainingBinding {
    using Kind = DayTrainingBindingKind;

    DayTrainingBindingKind kind = DayTrainingBindingKind::unknown;
    std::optional<QString> value; // the bound type's or category's name
    std::optional<QString> typeId;

    static DaySlotTrainingBinding fromJson(const JsonReader& json);
    QJsonObject toJson() const;

    auto members() const { return std::tie(kind, value, typeId); }
    friend bool operator==(const DaySlotTrainingBinding& lhs, const DaySlotTrainingBinding& rhs) {
        return DayRecordHelpers::sameValue(lhs, rhs);
    }
};

// One slot of the day (a meal, a checkup or a training session). Only its
// identity is strict; everything else takes a default when it is damaged.
struct DaySlotInstance {
    using SlotType = DaySlotType;
    using SlotState = DaySlotState;
    using TrainingBinding = DaySlotTrainingBinding;

    QString slotId;
    DaySlotType slotType = DaySlotType::unknown;
    QString name;
    std::optional<QString> usualTime; // "HH:mm"
    DaySlotState state = DaySlotState::upcoming;
    std::optional<QString> mealType;
    std::optional<QString> checkupSlotKey;
    std::optional<DaySlotTrainingBinding> trainingBinding;

    static DaySlotInstance fromJson(const JsonReader& json);
    QJsonObject toJson() const;

    auto members() const {
        return std::tie(slotId, slotType, name, usualTime, state, mealType, checkupSlotKey,
                        trainingBinding);
    }
    friend bool operator==(const DaySlotInstance& lhs, const DaySlotInstance& rhs) {
        return DayRecordHelpers::sameValue(lhs, rhs);
    }
};
