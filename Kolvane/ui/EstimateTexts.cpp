#include "ui/EstimateTexts.h"

#include "chat/tools/ToolJson.h"

#include <QCoreApplication>

namespace EstimateTexts {

QString kcalBalanceNoteText(const EstimateKcalBalanceWarning& warning) {
    return QCoreApplication::translate(
               "EstimateTexts",
               "Calorie balance note. Computed from macros is %1 kcal vs stated %2 kcal.")
        .arg(ToolJson::clampedWholeNumber(warning.computed))
        .arg(ToolJson::clampedWholeNumber(warning.stated));
}

QString dupCandidateLabel(const QString& name, const std::optional<QString>& brand) {
    if (!brand || brand->isEmpty())
        return name;
    return name + QStringLiteral(" \u00B7 ") + *brand;
}

} // namespace EstimateTexts
