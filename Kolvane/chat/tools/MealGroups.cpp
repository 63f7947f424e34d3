/*
 * Sorts items into meal groups in two steps: it collects the positions of each key in order of
 * first occurrence, then puts the groups in display order. Groups hold indexes into the caller's
 * list, not the items.
 */
#include "chat/tools/MealGroups.h"

#include <QStringList>

QString MealGroups::keyOf(const std::optional<QString>& mealType) {
    // An item without a type and one typed "Other" share a group.
    return mealType ? mealType->toLower() : QStringLiteral("other");
}

QList<MealGroups::Group> MealGroups::group(const QList<std::optional<QString>>& types,
                                           OtherPlace other) {
    QList<Group> byFirstOccurrence;
    for (qsizetype i = 0; i < types.size(); ++i) {
        const QString key = keyOf(types.at(i));
        auto it = std::find_if(byFirstOccurrence.begin(), byFirstOccurrence.end(),
                               [&](const Group& g) { return g.key == key; });
        if (it == byFirstOccurrence.end())
            byFirstOccurrence.append({key, {i}});
        else
            it->positions.append(i);
    }
    static const QStringList known{QStringLiteral("breakfast"), QStringLiteral("lunch"),
                                   QStringLiteral("dinner"), QStringLiteral("snack")};
    const QString otherKey = QStringLiteral("other");
    QList<Group> ordered;
    // Snack, none, "brunch", "Lunch" give lunch {3}, snack {0}, other {1}, brunch {2}; with
    // OtherPlace::last, other comes after brunch.
    for (const QString& key : known) {
        for (const Group& g : byFirstOccurrence) {
            if (g.key == key)
                ordered.append(g);
        }
    }
    std::optional<Group> otherGroup;
    for (const Group& g : byFirstOccurrence) {
        if (known.contains(g.key))
            continue;
        if (g.key == otherKey && other == OtherPlace::last)
            otherGroup = g;
        else
            ordered.append(g);
    }
    if (otherGroup)
        ordered.append(*otherGroup);
    return ordered;
}
