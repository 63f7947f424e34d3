#pragma once

#include "ui/InlineRow.h"
#include "ui/InlineRowsWidget.h"

#include <QWidget>

#include <optional>

// What was eaten against what is planned, as two aligned lines: "Eaten" and
// "Planned", each with its totals at the trailing edge. A missing value
// leaves its line out, with no gap.
class MealTotalsSplit : public InlineRowsWidget {
    Q_OBJECT

public:
    struct Macros {
        int p = 0;
        int f = 0;
        int c = 0;
        int kcal = 0;

        friend bool operator==(const Macros&, const Macros&) = default;
    };

    struct Fields {
        std::optional<Macros> eaten;
        std::optional<Macros> planned;
    };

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

    const Fields& fields() const { return m_fields; }
    void setFields(const Fields& fields);
    Display display() const { return derive(m_fields); }

protected:
    QList<InlineRow> rows() const override;
    QString accessibleLabel() const override { return display().accessibleLabel; }

private:
    Fields m_fields;
};
