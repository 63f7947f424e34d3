#pragma once

#include "day/DayRecordHelpers.h"
#include "net/JsonReader.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

// One checkup value filled in on the day, as text.
struct DayCheckupValue {
    QString key;
    QString value;
    std::optional<QString> filledAt;

    static DayCheckupValue fromJson(const JsonReader& json);
    QJsonObject toJson() const;

    auto members() const { return std::tie(key, value, filledAt); }
    friend bool operator==(const DayCheckupValue& lhs, const DayCheckupValue& rhs) {
        return DayRecordHelpers::sameValue(lhs, rhs);
    }
};

// How far one checkup slot is filled in.
struct DayCheckupSlotCompletion {
    QString slotKey;
    qint64 expected = 0;
    qint64 filled = 0;

    static DayCheckupSlotCompletion fromJson(const JsonReader& json);
    QJsonObject toJson() const;

    auto members() const { return std::tie(slotKey, expected, filled); }
    friend bool operator==(const DayCheckupSlotCompletion& lhs,
                           const DayCheckupSlotCompletion& rhs) {
        return DayRecordHelpers::sameValue(lhs, rhs);
    }
};

// The completion of one checkup slot as the slot queue shows it.
struct DayCheckupCompletion {
    enum class Kind {
        partial,
        untouched,
        complete
    };

    Kind kind = Kind::untouched;
    qint64 filled = 0;   // partial only
    qint64 expected = 0; // partial only

    static DayCheckupCompletion partial(qint64 filled, qint64 expected) {
        return {Kind::partial, filled, expected};
    }
    static DayCheckupCompletion untouched() { return {Kind::untouched, 0, 0}; }
    static DayCheckupCompletion complete() { return {Kind::complete, 0, 0}; }

    auto members() const { return std::tie(kind, filled, expected); }

    friend bool operator==(const DayCheckupCompletion&, const DayCheckupCompletion&) = default;
};

// The checkup values filled in on the day and the fill state of each slot.
struct DayCheckupToday {
    using Value = DayCheckupValue;
    using SlotCompletion = DayCheckupSlotCompletion;
    using Completion = DayCheckupCompletion;

    QList<DayCheckupValue> values;
    QList<DayCheckupSlotCompletion> slots_; // JSON "slots" (the name is a Qt keyword)

    // The first entry for `slotKey` decides; no key, no entry, nothing expected
    // or nothing filled is untouched.
    static DayCheckupCompletion
    completionForSlot(const std::optional<QString>& slotKey,
                      const QList<DayCheckupSlotCompletion>& completions);
    // The value of the first entry for `key`.
    static std::optional<QString> valueForKey(const QString& key,
                                              const QList<DayCheckupValue>& values);

    static DayCheckupToday fromJson(const JsonReader& json);
    QJsonObject toJson() const;

    auto members() const { return std::tie(values, slots_); }
    friend bool operator==(const DayCheckupToday& lhs, const DayCheckupToday& rhs) {
        return DayRecordHelpers::sameValue(lhs, rhs);
    }
};
