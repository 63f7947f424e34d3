#pragma once

#include "ui/FieldsWidget.h"
#include "ui/InlineRow.h"

#include <QWidget>

#include <optional>

// MealTotalsSplit::Macros and MealTotalsSplit::Fields.
struct MealTotalsSplitMacros {
    int p = 0;
    int f = 0;
    int c = 0;
    int kcal = 0;

    friend bool operator==(const MealTotalsSplitMacros&, const MealTotalsSplitMacros&) = default;
};

struct MealTotalsSplitFields {
    std::optional<MealTotalsSplitMacros> eaten;
    std::optional<MealTotalsSplitMacros> planned;
};

// What was eaten against what is planned, as two aligned lines: "Eaten" and
// "Planned", each with its totals at the trailing edge. A missing value
// leaves its line out, with no gap.
class MealTotalsSplit : public FieldsWidget<MealTotalsSplit, MealTotalsSplitFields> {
    Q_OBJECT

public:
    using Macros = MealTotalsSplitMacros;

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
