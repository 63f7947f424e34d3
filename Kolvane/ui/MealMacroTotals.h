#pragma once

#include "ui/FieldsWidget.h"
#include "ui/InlineRow.h"
#include "ui/MacroFigures.h"

#include <QWidget>

// The four numbers of a meal or day with a coloured letter before each gram
// figure and a larger energy figure: "P 32  F 12  C 80 | 560".
class MealMacroTotals : public FieldsWidget<MealMacroTotals, MacroFigures> {
    Q_OBJECT

public:
    struct Display {
        InlineRow row;
        QString accessibleLabel;
    };

    static Display derive(const Fields& fields);

    explicit MealMacroTotals(Fields fields, QWidget* parent = nullptr);
};
