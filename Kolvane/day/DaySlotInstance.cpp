/*
 * Reads and writes one slot of the day, with the text forms of its type, its state and its
 * training binding. Each enum has a toString() that serves as its only table of names; the
 * matching parser tries the enumerators against it, so the two directions cannot drift apart.
 * Reading a slot insists on its id and type and forgives the rest, field by field. A slot's
 * training binding is a nested record with its own pair of conversions.
 */
#include "day/DaySlotInstance.h"

using DayRecordHelpers::put;

QString toString(DaySlotType type) {
    switch (type) {
    case DaySlotType::checkup:
        return QStringLiteral("checkup");
    case DaySlotType::meal:
        return QStringLiteral("meal");
    case DaySlotType::training:
        return QStringLiteral("training");
    case DaySlotType::unknown:
        break;
    }
    return QStringLiteral("unknown");
}

std::optional<DaySlotType> daySlotTypeFromString(const QString& text) {
    for (DaySlotType type :
         {DaySlotType::checkup, DaySlotType::meal, DaySlotType::training, DaySlotType::unknown}) {
        // Compares with toString() of each listed type, so a new enumerator has to be added to
        // this list as well as to the switch, or its text will not parse.
        if (toString(type) == text)
            return type;
    }
    return std::nullopt;
}

QString toString(DaySlotState state) {
    switch (state) {
    case DaySlotState::done:
        return QStringLiteral("done");
    case DaySlotState::skipped:
        return QStringLiteral("skipped");
    case DaySlotState::upcoming:
        return QStringLiteral("upcoming");
    case DaySlotState::unknown:
        break;
    }
    return QStringLiteral("unknown");
}

std::optional<DaySlotState> daySlotStateFromString(const QString& text) {
    for (DaySlotState state : {DaySlotState::done, DaySlotState::skipped, DaySlotState::upcoming,
                               DaySlotState::unknown}) {
        // "done" matches on the first pass; "Done" matches nothing and gives nullopt, which the
        // JSON reading then turns into `unknown`.
        if (toString(state) == text)
            return state;
    }
    return std::nullopt;
}

QString toString(DayTrainingBindingKind kind) {
    switch (kind) {
    case DayTrainingBindingKind::category:
        return QStringLiteral("category");
    case DayTrainingBindingKind::type:
        return QStringLiteral("type");
    case DayTrainingBindingKind::unknown:
        break;
    }
    return QStringLiteral("unknown");
}

std::optional<DayTrainingBindingKind> dayTrainingBindingKindFromString(const QString& text) {
    for (DayTrainingBindingKind kind :
         {DayTrainingBindingKind::category, DayTrainingBindingKind::type,
          DayTrainingBindingKind::unknown}) {
        if (toString(kind) == text)
            return kind;
    }
    return std::nullopt;
}

DaySlotTrainingBinding DaySlotTrainingBinding::fromJson(const JsonReader& json) {
    DaySlotTrainingBinding binding;
    // The kind goes through the plain read, while the value and the type id may be absent. Text
    // that names no known kind still reads as `unknown`.
    binding.kind = json.read<DayTrainingBindingKind>(QStringLiteral("kind"));
    binding.value = json.readIfPresent<QString>(QStringLiteral("value"));
    binding.typeId = json.readIfPresent<QString>(QStringLiteral("typeId"));
    return binding;
}

QJsonObject DaySlotTrainingBinding::toJson() const {
    QJsonObject json;
    put(json, QStringLiteral("kind"), kind);
    put(json, QStringLiteral("value"), value);
    put(json, QStringLiteral("typeId"), typeId);
    return json;
}

DaySlotInstance DaySlotInstance::fromJson(const JsonReader& json) {
    DaySlotInstance slot;
    slot.slotId = json.read<QString>(QStringLiteral("slotId"));
    // An unrecognised type name does not cost the slot: the JSON reading turns it into `unknown`,
    // and the slot keeps its id.
    slot.slotType = json.read<DaySlotType>(QStringLiteral("slotType"));
    // The name is not optional in the record, so a missing or damaged one becomes an empty string,
    // and the two cases look the same afterwards.
    slot.name = json.tryRead<QString>(QStringLiteral("name")).value_or(QString());
    slot.usualTime = json.tryRead<QString>(QStringLiteral("usualTime"));
    // A missing state means the slot is still ahead; text the app does not
    // know is `unknown`, which is a different answer.
    slot.state =
        json.tryRead<DaySlotState>(QStringLiteral("state")).value_or(DaySlotState::upcoming);
    slot.mealType = json.tryRead<QString>(QStringLiteral("mealType"));
    slot.checkupSlotKey = json.tryRead<QString>(QStringLiteral("checkupSlotKey"));
    // The strict read of the binding's kind stays inside this tryRead: a damaged binding leaves
    // the slot without one instead of failing the whole slot.
    slot.trainingBinding = json.tryRead<DaySlotTrainingBinding>(QStringLiteral("trainingBinding"));
    return slot;
}

QJsonObject DaySlotInstance::toJson() const {
    QJsonObject json;
    put(json, QStringLiteral("slotId"), slotId);
    put(json, QStringLiteral("slotType"), slotType);
    put(json, QStringLiteral("name"), name);
    put(json, QStringLiteral("usualTime"), usualTime);
    // A state that was defaulted on reading is passed on like a real one, so a slot read without a
    // state is written as upcoming.
    put(json, QStringLiteral("state"), state);
    put(json, QStringLiteral("mealType"), mealType);
    put(json, QStringLiteral("checkupSlotKey"), checkupSlotKey);
    put(json, QStringLiteral("trainingBinding"), trainingBinding);
    return json;
}
