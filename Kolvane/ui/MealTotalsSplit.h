#pragma once

#include "ui/FieldsWidget.h"
#include "ui/InlineRow.h"
#include "ui/MacroFigures.h"

#include <QWidget>

#include <optional>

// MealTotalsSplit::Fields.
struct MealTotalsSplitFields {
    std::optional<MacroFigures> eaten;
    std::optional<MacroFigures> planned;
};

// What was eaten against what is planned, as two aligned lines: "Eaten" and
// "Planned", each with its totals at the trailing edge. A missing value
// leaves its line out, with no gap.
class MealTotalsSplit : public FieldsWidget<MealTotalsSplit, MealTotalsSplitFields> {
    Q_OBJECT

public:
    using Macros = MacroFigures;

    struct Line {
        QString label; // translated
        ThemedColor labelColor;
        Macros values;
        InlineRow row;
    };

    struct Display {
        QList<Line> lines;
        QString accessibleLabel;
    };

    static constexpr qreal lineSpacing = 8;

    static Display derive(const Fields& fields);

    explicit MealTotalsSplit(Fields fields, QWidget* parent = nullptr);
};
