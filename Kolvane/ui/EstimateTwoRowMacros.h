#pragma once

#include "ui/MacroFigures.h"

#include <QWidget>

class MealMacroTotals;
class PulseLabel;

// An estimate's macros twice: per 100 g, then for the whole portion, each
// figure rounded halves away from zero.
class EstimateTwoRowMacros : public QWidget {
    Q_OBJECT

public:
    // Energy and macros, per 100 g or for the whole portion.
    struct Amounts {
        double kcal = 0;
        double proteinG = 0;
        double carbsG = 0;
        double fatG = 0;
        friend bool operator==(const Amounts&, const Amounts&) = default;
    };

    struct Fields {
        Amounts per100g;
        Amounts fullPortion;
        double fullQuantityG = 0;
    };

    struct Display {
        QString per100gLabel;
        MacroFigures per100g;
        QString fullPortionLabel;
        MacroFigures fullPortion;
    };

    static Display derive(const Fields& fields);

    explicit EstimateTwoRowMacros(Fields fields, QWidget* parent = nullptr);

    const Fields& fields() const { return m_fields; }
    void setFields(const Fields& fields);
    Display display() const { return derive(m_fields); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void apply();

    Fields m_fields;
    PulseLabel* m_per100gLabel;
    MealMacroTotals* m_per100g;
    PulseLabel* m_fullLabel;
    MealMacroTotals* m_full;
};
