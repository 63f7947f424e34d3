#pragma once

#include "ui/FieldsWidget.h"
#include "ui/InlineRow.h"

#include <QWidget>

// MacroPills::Fields.
struct MacroPillsFields {
    int p = 0;
    int f = 0;
    int c = 0;
    int kcal = 0;
    bool tight = false;
};

// The four numbers of a food, meal or day as bare figures in their colours,
// each in a column of fixed minimum width so that rows line up:
// protein, fat, carbohydrate | energy. `tight` is the compact variant.
class MacroPills : public FieldsWidget<MacroPills, MacroPillsFields> {
    Q_OBJECT

public:
    struct Display {
        InlineRow row;
        QString accessibleLabel;
    };

    static Display derive(const Fields& fields);

    explicit MacroPills(Fields fields, QWidget* parent = nullptr);
};
