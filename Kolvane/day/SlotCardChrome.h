#pragma once

#include "day/DayState.h"

#include <QCoreApplication>
#include <QList>
#include <QString>

#include <optional>

// Which plan entries belong to which slot, and how figures of entries are
// rounded and spoken. Pure functions, callable from any thread.
//
// Meal keys are compared trimmed, lower-cased and in one canonical Unicode
// form, so a composed and a decomposed "prânz" are the same meal. An empty
// key never matches.
class SlotCardChrome {
    Q_DECLARE_TR_FUNCTIONS(SlotCardChrome)

public:
    SlotCardChrome() = delete;

    static QString mealKey(const QString& text);
    // "breakfast", "lunch", "dinner", "snack" for the names the app knows in
    // its languages; nothing for any other name.
    static std::optional<QString> canonicalMealType(const QString& slotName);
    // The key a meal slot claims entries by: its meal type, or its name when
    // the meal type is absent or blank.
    static QString slotKey(const DaySlotInstance& slot);
    // The entries of a meal slot, in plan order; none for any other slot type.
    static QList<DayPlanEntry> matchingPlanEntries(const QList<DayPlanEntry>& entries,
                                                   const DaySlotInstance& slot);
    // True when no meal slot of `slotList` claims the entry.
    static bool isUnscheduledEntry(const DayPlanEntry& entry,
                                   const QList<DaySlotInstance>& slotList);
    // "250 grams", or "no amount yet, to be planned".
    static QString amountText(const DayPlanEntry& entry);

    // Halves away from zero; values outside the 64-bit range (or not finite)
    // saturate, or give 0, so that nothing fails on a damaged figure.
    static qint64 roundedWhole(double value);
    // The entry's own energy, rounded on its own (an absent amount counts 0).
    static qint64 entryKcal(const DayPlanEntry& entry);
    // The sum of the entries' own rounded energy figures.
    static qint64 roundedKcalSum(const QList<DayPlanEntry>& entries);
};
