/*
 * Turns a day's state into meal groups with energy totals, plus its training. Plan entries are
 * gathered in a map by lower-cased meal type; the fixed meals are taken from it first, then the
 * remaining keys in map order. An entry without an amount stays in its group but adds nothing to
 * the total.
 */
#include "day/PastDayHistory.h"

#include "day/SlotCardChrome.h"

#include <QMap>

namespace {

QString wordsCapitalised(const QString& key) {
    QStringList words = key.split(u' ');
    for (QString& word : words) {
        // Repeated spaces give empty words, which pass through untouched so the spacing survives
        // the join.
        if (!word.isEmpty())
            word = word.left(1).toUpper() + word.mid(1);
    }
    return words.join(u' ');
}

} // namespace

std::optional<qint64> PastDayHistory::entryKcal(const DayPlanEntry& entry) {
    if (!entry.amountG)
        return std::nullopt;
    // For example, 30 g at 250 kcal per 100 g gives 75.
    return SlotCardChrome::roundedWhole(entry.food.kcalPer100g * (*entry.amountG / 100));
}

PastDayHistory PastDayHistory::derive(const DayState& state) {
    PastDayHistory history;
    QMap<QString, QList<DayPlanEntry>> byKey; // sorted by code point
    if (state.plan) {
        // Entries with no meal type and those with an empty one share the empty key.
        for (const DayPlanEntry& entry : state.plan->entries)
            byKey[entry.mealType ? entry.mealType->toLower() : QString()].append(entry);
    }
    const auto group = [&](const QString& key, const QString& title) {
        Group result{key, title, 0, byKey.value(key)};
        for (const DayPlanEntry& entry : result.entries)
            result.kcal += entryKcal(entry).value_or(0);
        history.groups.append(result);
    };
    const QStringList fixed{QStringLiteral("breakfast"), QStringLiteral("lunch"),
                            QStringLiteral("snack"), QStringLiteral("dinner")};
    for (const QString& key : fixed) {
        // A fixed meal without entries gets no group.
        if (!byKey.value(key).isEmpty())
            group(key, key.left(1).toUpper() + key.mid(1));
    }
    for (auto it = byKey.cbegin(); it != byKey.cend(); ++it) {
        if (fixed.contains(it.key()) || it.value().isEmpty())
            continue;
        group(it.key(), it.key().isEmpty() ? QStringLiteral("Other") : wordsCapitalised(it.key()));
    }
    history.training = state.training.value_or(QList<DayTrainingEntry>());
    return history;
}
