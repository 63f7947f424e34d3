/*
 * Holds a set of type ids and at most one category while the user edits a link. seed() fills both
 * from the existing link or the suggestion, the toggles change them, and confirmed() reads the
 * result. A type covered by the chosen category should not also be listed by id, so covered ids
 * are dropped both when a group is chosen and when the result is built.
 */
#include "health/TrainingLinkPickerModel.h"

TrainingLinkPickerModel::TrainingLinkPickerModel(Inputs inputs, QObject* parent)
    : QObject(parent)
    , m_inputs(std::move(inputs)) {}

QList<TrainingTypeSections::Section> TrainingLinkPickerModel::groups() const {
    return TrainingTypeSections::group(m_inputs.types);
}

bool TrainingLinkPickerModel::hasWholeGroupRow(const QString& groupKey) {
    return groupKey != TrainingTypeSections::otherLabel();
}

bool TrainingLinkPickerModel::isGroupChosen(const QString& groupKey) const {
    return m_selectedCategory == groupKey;
}

bool TrainingLinkPickerModel::isCovered(const TrainingTypeItem& type) const {
    return m_selectedCategory && TrainingTypeSections::inCategory(type, *m_selectedCategory);
}

bool TrainingLinkPickerModel::isChecked(const TrainingTypeItem& type) const {
    return isCovered(type) || m_selectedTypeIds.contains(type.id);
}

QSet<QString> TrainingLinkPickerModel::typeIdsInCategory(const QString& category) const {
    QSet<QString> ids;
    for (const TrainingTypeItem& type : m_inputs.types) {
        if (TrainingTypeSections::inCategory(type, category))
            ids.insert(type.id);
    }
    return ids;
}

void TrainingLinkPickerModel::seed() {
    if (m_seeded)
        return;
    // Seeding happens once, so a repeated call cannot overwrite what the user has edited since.
    m_seeded = true;
    // An empty category string counts as no link: no ids with category "" falls through to the
    // suggestion.
    const bool linked = !m_inputs.initialTypeIds.isEmpty() ||
                        !m_inputs.initialCategory.value_or(QString()).isEmpty();
    if (linked) {
        m_selectedTypeIds = m_inputs.initialTypeIds;
        m_selectedCategory = m_inputs.initialCategory;
    } else if (m_inputs.suggestion) {
        m_selectedTypeIds = QSet<QString>(m_inputs.suggestion->typeIds.cbegin(),
                                          m_inputs.suggestion->typeIds.cend());
        m_selectedCategory = m_inputs.suggestion->category;
    }
    emit changed();
}

void TrainingLinkPickerModel::toggleType(const QString& id) {
    if (!m_selectedTypeIds.remove(id))
        m_selectedTypeIds.insert(id);
    emit changed();
}

void TrainingLinkPickerModel::toggleGroup(const QString& groupKey) {
    if (isGroupChosen(groupKey)) {
        m_selectedCategory.reset();
    } else {
        m_selectedCategory = groupKey;
        // With a, b and c ticked and a and b in the group, only c stays. Clearing the group later
        // does not bring a and b back.
        m_selectedTypeIds -= typeIdsInCategory(groupKey);
    }
    emit changed();
}

// Strips covered ids again because seed() can take ids and a category that overlap without passing
// through toggleGroup(). Seeded ids a and c with a category covering a give just c.
TrainingLinkPickerModel::Link TrainingLinkPickerModel::confirmed() const {
    QSet<QString> ids = m_selectedTypeIds;
    if (m_selectedCategory)
        ids -= typeIdsInCategory(*m_selectedCategory);
    return {QStringList(ids.cbegin(), ids.cend()), m_selectedCategory};
}
