/*
 * Builds display strings from plain values, without keeping any state.
 */
#include "ui/EstimateTexts.h"

#include <QCoreApplication>

namespace EstimateTexts {

QString kcalBalanceNoteText(qint64 computedKcal, qint64 statedKcal) {
    return QCoreApplication::translate(
               "EstimateTexts",
               "Calorie balance note. Computed from macros is %1 kcal vs stated %2 kcal.")
        .arg(computedKcal)
        .arg(statedKcal);
}

QString dupCandidateLabel(const QString& name, const std::optional<QString>& brand) {
    // A missing and an empty brand are treated alike, so no separator is left dangling after the
    // name.
    if (!brand || brand->isEmpty())
        return name;
    return name + QStringLiteral(" \u00B7 ") + *brand;
}

} // namespace EstimateTexts
