/*
 * Collects the types under their category in one pass, then sorts only the group names and builds
 * the sections from them.
 */
#include "day/TrainingTypeSections.h"

#include <QCollator>
#include <QHash>

#include <algorithm>

QString TrainingTypeSections::otherLabel() {
    return tr("Other");
}

bool TrainingTypeSections::inCategory(const TrainingTypeItem& type, const QString& category) {
    // Unlike group(), this treats "Run" and "run" as one; an empty `category` matches types
    // without any.
    return type.category.value_or(QString()).compare(category, Qt::CaseInsensitive) == 0;
}

QList<TrainingTypeSections::Section>
TrainingTypeSections::group(const QList<TrainingTypeItem>& types) {
    const QString other = otherLabel();
    QStringList names;
    QHash<QString, QList<TrainingTypeItem>> groups;
    for (const TrainingTypeItem& type : types) {
        const QString key = type.category && !type.category->isEmpty() ? *type.category : other;
        if (!groups.contains(key))
            names.append(key);
        groups[key].append(type);
    }
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(names.begin(), names.end(), [&](const QString& a, const QString& b) {
        // If just one name is the "Other" label, the remaining one goes first, whatever the
        // collator says. Names the collator finds equal stay in first-seen order.
        if ((a == other) != (b == other))
            return b == other;
        return collator.compare(a, b) < 0;
    });
    QList<Section> sections;
    for (const QString& name : std::as_const(names))
        sections.append({name, groups.value(name)});
    return sections;
}
