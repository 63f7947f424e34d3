/*
 * Turns a measured volume into a suggested weight and holds the value the user may adjust. Picking
 * another kind of food recomputes the weight from the stored volume, through `setGrams`, which
 * announces the change.
 */
#include "food/DepthResultConfirmModel.h"

#include "platform/CheckedRounding.h"

#include <algorithm>
#include <cmath>

DepthResultConfirmModel::DepthResultConfirmModel(double volumeMl, double highWeightThresholdG,
                                                 QObject* parent)
    : QObject(parent)
    , m_volumeMl(volumeMl)
    , m_threshold(highWeightThresholdG)
    , m_grams(estimatedGrams(volumeMl, FoodDensityCategory::other)) {}

double DepthResultConfirmModel::estimatedGrams(double volumeMl, FoodDensityCategory category) {
    const double product = volumeMl * gramsPerMl(category);
    // Clamping would let NaN through, so it is caught first.
    if (std::isnan(product))
        return minGrams;
    return std::clamp(std::round(product), minGrams, maxGrams);
}

QString DepthResultConfirmModel::weightText(double grams) {
    const std::optional<qint64> whole = roundedInteger(grams);
    if (!whole)
        return QStringLiteral("–");
    return QStringLiteral("~%1g").arg(*whole);
}

double DepthResultConfirmModel::gramsToUse() const {
    return std::round(m_grams);
}

void DepthResultConfirmModel::setCategory(FoodDensityCategory category) {
    // Picking the current kind again keeps the user's adjustment.
    if (category == m_category)
        return;
    m_category = category;
    setGrams(estimatedGrams(m_volumeMl, category));
}

// Stores the weight as given; the 1 to 5000 limits apply only in `estimatedGrams`.
void DepthResultConfirmModel::setGrams(double grams) {
    if (grams == m_grams)
        return;
    m_grams = grams;
    emit gramsChanged(grams);
}
