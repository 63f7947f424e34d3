#pragma once

#include "ui/FieldsWidget.h"
#include "ui/InlineRow.h"

#include <QWidget>

// MealMacroTotals::Fields.
struct MealMacroTotalsFields {
    int p = 0;
    int f = 0;
    int c = 0;
    int kcal = 0;
};

// The four numbers of a meal or day with a coloured letter before each gram
// figure and a larger energy figure: "P 32  F 12  C 80 | 560".
class MealMacroTotals : public FieldsWidget<MealMacroTotals, MealMacroTotalsFields> {
    Q_OBJECT

public:
    struct Display {
        InlineRow row;
        QString accessibleLabel;
    };

    static Display derive(const Fields& fields);

    explicit MealMacroTotals(Fields fields, QWidget* parent = nullptr);
};
