/*
 * Matches plan entries to meal slots by a normalised text key and turns amounts and energy into
 * whole numbers. Both matching functions build their keys with mealKey and slotKey, so an entry
 * that a meal slot claims is never also reported as unscheduled for a list holding that slot.
 */
#include "day/SlotCardChrome.h"

#include <cmath>
#include <limits>

QString SlotCardChrome::mealKey(const QString& text) {
    return text.trimmed().toLower().normalized(QString::NormalizationForm_C);
}

std::optional<QString> SlotCardChrome::canonicalMealType(const QString& slotName) {
    const QString key = mealKey(slotName);
    if (key.isEmpty())
        return std::nullopt;
    struct Row {
        QStringList keys;
        QString result;
    };
    // Spellings with and without diacritics are listed separately, because mealKey keeps accents.
    // New keys must be trimmed, lower-case and composed, or the lookup cannot find them.
    static const QList<Row> table{
        {{QStringLiteral("breakfast"), QStringLiteral("mic dejun")}, QStringLiteral("breakfast")},
        {{QStringLiteral("lunch"), QStringLiteral("pranz"), QStringLiteral("pr\u00e2nz")},
         QStringLiteral("lunch")},
        {{QStringLiteral("dinner"), QStringLiteral("cina"), QStringLiteral("cin\u0103")},
         QStringLiteral("dinner")},
        {{QStringLiteral("snack"), QStringLiteral("gustare")}, QStringLiteral("snack")},
    };
    for (const Row& row : table) {
        if (row.keys.contains(key))
            return row.result;
    }
    return std::nullopt;
}

// A meal type of only spaces with the name "Lunch" gives "lunch". The result is empty when both
// are blank, so callers have to allow for that.
QString SlotCardChrome::slotKey(const DaySlotInstance& slot) {
    if (slot.mealType) {
        const QString key = mealKey(*slot.mealType);
        if (!key.isEmpty())
            return key;
    }
    return mealKey(slot.name);
}

QList<DayPlanEntry> SlotCardChrome::matchingPlanEntries(const QList<DayPlanEntry>& entries,
                                                        const DaySlotInstance& slot) {
    QList<DayPlanEntry> result;
    if (entries.isEmpty() || slot.slotType != DaySlotType::meal)
        return result;
    // Two meal slots with the same key each get the same entries.
    const QString key = slotKey(slot);
    if (key.isEmpty())
        return result;
    for (const DayPlanEntry& entry : entries) {
        const QString entryKey = mealKey(entry.mealType.value_or(QString()));
        if (!entryKey.isEmpty() && entryKey == key)
            result.append(entry);
    }
    return result;
}

bool SlotCardChrome::isUnscheduledEntry(const DayPlanEntry& entry,
                                        const QList<DaySlotInstance>& slotList) {
    const QString entryKey = mealKey(entry.mealType.value_or(QString()));
    // An entry without a usable meal type can belong to no slot, so it counts as unscheduled.
    if (entryKey.isEmpty() || slotList.isEmpty())
        return true;
    for (const DaySlotInstance& slot : slotList) {
        if (slot.slotType == DaySlotType::meal && slotKey(slot) == entryKey)
            return false;
    }
    return true;
}

QString SlotCardChrome::amountText(const DayPlanEntry& entry) {
    if (entry.amountG)
        return QStringLiteral("%1 grams").arg(roundedWhole(*entry.amountG));
    return tr("no amount yet, to be planned");
}

qint64 SlotCardChrome::roundedWhole(double value) {
    if (!std::isfinite(value))
        return 0;
    const double rounded = std::round(value); // halves away from zero
    // Converting a double outside the 64-bit range is undefined, so the bounds sit a little inside
    // the limit of about 9.22e18. Values between the bound and the limit saturate too.
    if (rounded >= 9.2e18)
        return std::numeric_limits<qint64>::max();
    if (rounded <= -9.2e18)
        return std::numeric_limits<qint64>::min();
    return static_cast<qint64>(rounded);
}

qint64 SlotCardChrome::entryKcal(const DayPlanEntry& entry) {
    // For example, 150 g at 52 kcal per 100 g gives 78.
    return roundedWhole(entry.food.kcalPer100g * entry.amountG.value_or(0) / 100);
}

// Rounding comes before adding: two entries of 33.4 kcal give 33 + 33 = 66, not the 67 that
// rounding 66.8 would give.
qint64 SlotCardChrome::roundedKcalSum(const QList<DayPlanEntry>& entries) {
    qint64 sum = 0;
    for (const DayPlanEntry& entry : entries) {
        const qint64 kcal = entryKcal(entry);
        // A sum can overflow upwards only when adding a positive figure, so the sign of kcal tells
        // which limit to return. The remaining entries are then not counted.
        if (__builtin_add_overflow(sum, kcal, &sum))
            return kcal > 0 ? std::numeric_limits<qint64>::max()
                            : std::numeric_limits<qint64>::min();
    }
    return sum;
}
