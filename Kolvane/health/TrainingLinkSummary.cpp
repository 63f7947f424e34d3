/*
 * Derives the text, the tint and the picker's starting point of a link control from one Inputs
 * value, without keeping state. hasLink() and hasSuggestion() decide which case applies, and both
 * treat an empty category like a missing one. In the text a category comes before single types,
 * and those before a suggestion.
 */
#include "health/TrainingLinkSummary.h"

bool TrainingLinkSummary::hasLink(const Inputs& inputs) {
    return !inputs.typeIds.isEmpty() || !inputs.category.value_or(QString()).isEmpty();
}

bool TrainingLinkSummary::hasSuggestion(const Inputs& inputs) {
    if (!inputs.suggestion)
        return false;
    return !inputs.suggestion->typeIds.isEmpty() ||
           !inputs.suggestion->category.value_or(QString()).isEmpty();
}

// Names follow the order of typeIds, and an id with no catalogue type is skipped, so the result
// can be shorter than typeIds.
QStringList TrainingLinkSummary::linkedNames(const Inputs& inputs) {
    QStringList names;
    for (const QString& id : inputs.typeIds) {
        for (const TrainingTypeItem& type : inputs.types) {
            if (type.id == id) {
                names.append(type.name);
                break;
            }
        }
    }
    return names;
}

TrainingLinkSummary::Tint TrainingLinkSummary::tint(const Inputs& inputs) {
    if (hasLink(inputs))
        return Tint::linked;
    return hasSuggestion(inputs) ? Tint::suggested : Tint::none;
}

QString TrainingLinkSummary::summaryText(const Inputs& inputs) {
    // The suffix counts the ids, known to the catalogue or not: category "Cardio" with two ids
    // reads "All Cardio +2".
    if (!inputs.category.value_or(QString()).isEmpty()) {
        QString text = tr("All %1").arg(*inputs.category);
        if (!inputs.typeIds.isEmpty())
            text += QStringLiteral(" +") + QString::number(inputs.typeIds.size());
        return text;
    }
    const QStringList names = linkedNames(inputs);
    if (names.size() == 1)
        return names.first();
    // The first name is spelled out and the rest counted, so three names A, B and C read "A +2".
    if (names.size() > 1)
        return names.first() + QStringLiteral(" +") + QString::number(names.size() - 1);
    // A link whose ids are all unknown also gets here without names. The hasLink() test keeps a
    // suggestion from standing in for it, and the text becomes "None".
    if (!hasLink(inputs) && inputs.suggestion) {
        if (!inputs.suggestion->typeNames.isEmpty())
            return tr("Suggest: %1").arg(inputs.suggestion->typeNames.first());
        if (inputs.suggestion->category)
            return tr("Suggest: %1").arg(*inputs.suggestion->category);
        return tr("None");
    }
    return tr("None");
}

TrainingLinkPickerModel::Inputs TrainingLinkSummary::pickerInputs(const Inputs& inputs) {
    TrainingLinkPickerModel::Inputs picker;
    picker.types = inputs.types;
    picker.initialTypeIds = QSet<QString>(inputs.typeIds.cbegin(), inputs.typeIds.cend());
    picker.initialCategory = inputs.category;
    if (!hasLink(inputs) && hasSuggestion(inputs))
        picker.suggestion = TrainingLinkPickerModel::Suggestion{inputs.suggestion->typeIds,
                                                                inputs.suggestion->category};
    return picker;
}

// The model has no QObject parent, so the returned pointer is its only owner.
std::unique_ptr<TrainingLinkPickerModel> TrainingLinkSummary::makePicker(const Inputs& inputs) {
    return std::make_unique<TrainingLinkPickerModel>(pickerInputs(inputs));
}
