#pragma once

#include "food/FoodDensityCategory.h"

#include <QObject>
#include <QString>

// The weight a depth measurement suggests: the volume times the density of
// the kind of food the user picks, which they may then adjust.
class DepthResultConfirmModel : public QObject {
    Q_OBJECT
public:
    static constexpr double minGrams = 1;
    static constexpr double maxGrams = 5000;
    static constexpr double gramsStep = 5;

    DepthResultConfirmModel(double volumeMl, double highWeightThresholdG,
                            QObject* parent = nullptr);

    // The volume's weight for a kind of food, whole grams within 1 to 5000
    // (not a number: 1).
    static double estimatedGrams(double volumeMl, FoodDensityCategory category);
    // "~263g"; a weight without a whole-number form shows "–".
    static QString weightText(double grams);

    double volumeMl() const { return m_volumeMl; }
    double highWeightThresholdG() const { return m_threshold; }
    FoodDensityCategory category() const { return m_category; }
    double grams() const { return m_grams; }
    bool showsWarning() const { return m_grams > m_threshold; }
    // What "Use this weight" hands on: the weight rounded half away from zero.
    double gramsToUse() const;

    // A new kind replaces any adjustment with that kind's weight.
    void setCategory(FoodDensityCategory category);
    void setGrams(double grams);

signals:
    void gramsChanged(double grams);

private:
    double m_volumeMl;
    double m_threshold;
    FoodDensityCategory m_category = FoodDensityCategory::other;
    double m_grams;
};
