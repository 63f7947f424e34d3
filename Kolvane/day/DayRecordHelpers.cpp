/*
 * Compares texts by their composed form, skipping the normalization when they already match.
 */
#include "day/DayRecordHelpers.h"

bool DayRecordHelpers::sameValue(const QString& lhs, const QString& rhs) {
    if (lhs == rhs)
        return true;
    return lhs.normalized(QString::NormalizationForm_C) ==
           rhs.normalized(QString::NormalizationForm_C);
}
