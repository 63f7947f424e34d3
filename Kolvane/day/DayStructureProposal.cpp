/*
 * Derives a proposed list of day slots from a day's plan: propose() gathers a checkup, the plan's
 * distinct meals and a training slot, and ordered() then sorts them into the sequence of the day.
 * A day without plan entries yields an empty list, even if it has checkup fields or a training
 * suggestion.
 */
#include "day/DayStructureProposal.h"

#include <QHash>

#include <algorithm>

namespace {

struct MealDefault {
    const char* key;
    const char* time;
};
// The position is the meal's rank and the time its proposed time. Keys must be lower case, since
// they are compared with lowered text.
constexpr MealDefault kMealOrder[] = {
    {"breakfast", "08:00"}, {"lunch", "13:00"}, {"snack", "16:00"}, {"dinner", "19:30"}};

int knownRank(const QString& key) {
    for (int i = 0; i < int(std::size(kMealOrder)); ++i) {
        if (key == QLatin1String(kMealOrder[i].key))
            return i;
    }
    return -1;
}

QString capitalisedFirst(const QString& text) {
    if (text.isEmpty())
        return text;
    return text.left(1).toUpper() + text.mid(1);
}

} // namespace

// Merges meal types that differ only in case or outer spaces. Entries "Dinner", " Brunch ",
// "lunch", "dinner" give the ranks 3, 101 and 1, so the result is Lunch 13:00, Dinner 19:30, then
// Brunch without a time.
QList<ProposedSlot> DayStructureProposal::mealSlots(const QList<DayPlanEntry>& entries) {
    struct Seen {
        QString rawKey;
        int firstIndex;
    };
    QHash<QString, Seen> seen;
    QStringList keys;
    for (int i = 0; i < entries.size(); ++i) {
        if (!entries[i].mealType)
            continue;
        const QString trimmed = entries[i].mealType->trimmed();
        if (trimmed.isEmpty())
            continue;
        const QString key = trimmed.toLower();
        if (seen.contains(key))
            continue;
        // The first spelling is kept for display, so an unknown meal retains its inner capitals.
        seen.insert(key, {trimmed, i});
        keys.append(key);
    }
    const auto rank = [&seen](const QString& key) {
        const int known = knownRank(key);
        // The offset of 100 puts unknown meals behind the known ranks 0 to 3, in plan order.
        return known >= 0 ? known : 100 + seen.value(key).firstIndex;
    };
    std::stable_sort(keys.begin(), keys.end(),
                     [&rank](const QString& a, const QString& b) { return rank(a) < rank(b); });
    QList<ProposedSlot> items;
    for (const QString& key : keys) {
        const int known = knownRank(key);
        if (known >= 0)
            items.append(ProposedSlot::make(QStringLiteral("meal"), capitalisedFirst(key),
                                            QString::fromLatin1(kMealOrder[known].time)));
        else
            items.append(ProposedSlot::make(
                QStringLiteral("meal"), capitalisedFirst(seen.value(key).rawKey), std::nullopt));
    }
    return items;
}

bool DayStructureProposal::includesTraining(
    const DayState& day, const std::optional<QList<TrainingTypeItem>>& trainingTypes) {
    if (day.trainingSuggestion)
        return true;
    // Without a suggestion, training needs evidence: a list of types in which at least one has
    // been logged.
    if (!trainingTypes)
        return false;
    return std::any_of(trainingTypes->begin(), trainingTypes->end(),
                       [](const TrainingTypeItem& item) { return item.lastLoggedAt.has_value(); });
}

// Sorts checkups first, then timed slots by time, then untimed ones. Training at 18:00 thus lands
// between Snack at 16:00 and Dinner at 19:30, though it was appended last.
QList<ProposedSlot> DayStructureProposal::ordered(QList<ProposedSlot> items) {
    std::stable_sort(items.begin(), items.end(), [](const ProposedSlot& a, const ProposedSlot& b) {
        const bool aCheckup = a.slotType == QLatin1String("checkup");
        const bool bCheckup = b.slotType == QLatin1String("checkup");
        if (aCheckup != bCheckup)
            return aCheckup;
        if (a.usualTime && b.usualTime && *a.usualTime != *b.usualTime)
            return *a.usualTime < *b.usualTime;
        if (a.usualTime.has_value() != b.usualTime.has_value())
            return a.usualTime.has_value();
        return false; // stable: the lower position stays first
    });
    return items;
}

QList<ProposedSlot>
DayStructureProposal::propose(const DayState& day,
                              const std::optional<QList<TrainingTypeItem>>& trainingTypes) {
    if (!day.plan || day.plan->entries.isEmpty())
        return {};
    QList<ProposedSlot> items;
    if (day.checkupFieldDefs && !day.checkupFieldDefs->fields.isEmpty())
        items.append(ProposedSlot::make(
            QStringLiteral("checkup"), QStringLiteral("Morning checkup"), QStringLiteral("07:00")));
    items.append(mealSlots(day.plan->entries));
    if (includesTraining(day, trainingTypes)) {
        // A suggestion also names the slot; the general name serves when only logged types led
        // here.
        const QString name =
            day.trainingSuggestion ? day.trainingSuggestion->type : QStringLiteral("Training");
        items.append(ProposedSlot::make(QStringLiteral("training"), name, QStringLiteral("18:00")));
    }
    return ordered(items);
}
