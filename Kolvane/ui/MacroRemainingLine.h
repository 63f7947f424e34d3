#pragma once

#include "ui/FieldsWidget.h"
#include "ui/InlineRow.h"

#include <QWidget>

// MacroRemainingLine::Fields. Positive or zero: still left to reach the target;
// negative: over it.
struct MacroRemainingLineFields {
    int remainingP = 0;
    int remainingC = 0;
    int remainingF = 0;
};

// The grams of protein, fat and carbohydrate still left (or already over) for
// the day, on one line at the trailing edge: "P 30g left · F 5g over · C 0g left".
class MacroRemainingLine : public FieldsWidget<MacroRemainingLine, MacroRemainingLineFields> {
    Q_OBJECT

public:
    struct Group {
        QString letter;
        ThemedColor letterColor;
        QString amountText;
        ThemedColor amountColor;
        QString wordText;
        ThemedColor wordColor;
    };

    struct Display {
        QList<Group> groups; // protein, fat, carbohydrate
        InlineRow row;
        QString accessibleLabel;
    };

    static Display derive(const Fields& fields);

    explicit MacroRemainingLine(Fields fields, QWidget* parent = nullptr);
};
