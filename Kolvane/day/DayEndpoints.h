#pragma once

#include "day/DayStructureSlot.h"
#include "net/Endpoint.h"
#include "net/ToolEnvelope.h"

#include <QJsonObject>

#include <optional>

// The day's type, the recurring day structure and copying one day's meals to
// another. (The day state itself is read through Endpoints::dayState.)

struct SetDayTypeBody {
    QString targetTypeId;
    QString date; // day key
    QJsonObject toJson() const;
};

struct SetDayTypeResponse {
    std::optional<bool> ok;
    std::optional<QString> localDate;
    std::optional<QString> targetTypeId;
    std::optional<QString> source;

    static SetDayTypeResponse fromJson(const JsonReader& json);
    friend bool operator==(const SetDayTypeResponse&, const SetDayTypeResponse&) = default;
};

struct DayStructureResponse {
    // JSON key "slots" (a Qt keyword, hence the member's name); required, in
    // the backend's order.
    QList<DayStructureSlot> slots_;

    static DayStructureResponse fromJson(const JsonReader& json) {
        return {json.read<QList<DayStructureSlot>>(QStringLiteral("slots"))};
    }
    friend bool operator==(const DayStructureResponse&, const DayStructureResponse&) = default;
};

// One edit of the day structure: `action` and the fields that form of the
// edit uses. Build it with the named constructors.
struct UpdateDaySlotBody {
    QString action;
    std::optional<QString> slotId;
    std::optional<QString> slotType;
    std::optional<QString> name;
    std::optional<QString> usualTime;
    std::optional<qint64> sortOrder;
    std::optional<QString> weekday;
    std::optional<QString> mealType;
    std::optional<QString> trainingCategory;
    std::optional<QString> trainingTypeId;

    // A new template slot; the meal type is written only for a meal slot.
    static UpdateDaySlotBody add(const QString& slotType, const QString& name,
                                 const std::optional<QString>& usualTime,
                                 const std::optional<QString>& mealType);
    static UpdateDaySlotBody rename(const QString& slotId, const QString& name);
    // For every day, or with a weekday for that weekday only.
    static UpdateDaySlotBody changeTime(const QString& slotId, const QString& usualTime,
                                        const std::optional<QString>& weekday = std::nullopt);
    static UpdateDaySlotBody reorder(const QString& slotId, qint64 sortOrder);
    static UpdateDaySlotBody changeTrainingBinding(const QString& slotId,
                                                   const std::optional<QString>& trainingCategory,
                                                   const std::optional<QString>& trainingTypeId);

    QJsonObject toJson() const;
};

struct UpdateDaySlotResponse {
    struct Slot {
        std::optional<QString> id;
        static Slot fromJson(const JsonReader& json) {
            return {json.readIfPresent<QString>(QStringLiteral("id"))};
        }
        friend bool operator==(const Slot&, const Slot&) = default;
    };
    std::optional<Slot> slot;

    static UpdateDaySlotResponse fromJson(const JsonReader& json) {
        return {json.readIfPresent<Slot>(QStringLiteral("slot"))};
    }
    friend bool operator==(const UpdateDaySlotResponse&, const UpdateDaySlotResponse&) = default;
};

struct RemoveDaySlotBody {
    QString slotId;
    QJsonObject toJson() const { return {{QStringLiteral("slotId"), slotId}}; }
};

struct RemoveDaySlotResponse {
    std::optional<bool> removed;
    std::optional<QString> slotId;

    static RemoveDaySlotResponse fromJson(const JsonReader& json) {
        return {json.readIfPresent<bool>(QStringLiteral("removed")),
                json.readIfPresent<QString>(QStringLiteral("slotId"))};
    }
    friend bool operator==(const RemoveDaySlotResponse&, const RemoveDaySlotResponse&) = default;
};

struct RepeatDayBody {
    QString sourceDate; // day key whose meals are copied
    QString targetDate; // day key that receives them
    QJsonObject toJson() const;
};

struct RepeatDayResponse {
    std::optional<qint64> copied;
    std::optional<QString> strategy;
    std::optional<QString> sourceDate;
    std::optional<QString> targetDate;

    // The number of meals copied; a missing count is 0.
    qint64 copiedCount() const { return copied.value_or(0); }

    static RepeatDayResponse fromJson(const JsonReader& json);
    friend bool operator==(const RepeatDayResponse&, const RepeatDayResponse&) = default;
};

namespace Endpoints {

// POST /api/tools/set-day-type {targetTypeId, date}; not in a tool envelope.
Endpoint<SetDayTypeResponse> setDayType(const QString& targetTypeId, const QString& date);

// POST /api/tools/get-day-structure "{}"
Endpoint<ToolEnvelope<DayStructureResponse>> getDayStructure();

// POST /api/tools/update-day-slot
Endpoint<ToolEnvelope<UpdateDaySlotResponse>> updateDaySlot(const UpdateDaySlotBody& body);

// POST /api/tools/remove-day-slot {slotId}
Endpoint<ToolEnvelope<RemoveDaySlotResponse>> removeDaySlot(const QString& slotId);

// POST /api/tools/repeat-day {sourceDate, targetDate}
Endpoint<ToolEnvelope<RepeatDayResponse>> repeatDay(const QString& sourceDate,
                                                    const QString& targetDate);

} // namespace Endpoints
