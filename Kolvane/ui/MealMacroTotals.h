#pragma once

#include "ui/InlineRow.h"
#include "ui/InlineRowsWidget.h"

#include <QWidget>

// The four numbers of a meal or day with a coloured letter before each gram
// figure and a larger energy figure: "P 32  F 12  C 80 | 560".
class MealMacroTotals : public InlineRowsWidget {
    Q_OBJECT

public:
    struct Fields {
        int p = 0;
        int f = 0;
        int c = 0;
        int kcal = 0;
    };

    struct Display {
        InlineRow row;
        QString accessibleLabel;
    };

    static Display derive(const Fields& fields);

    explicit MealMacroTotals(Fields fields, QWidget* parent = nullptr);

    const Fields& fields() const { return m_fields; }
    void setFields(const Fields& fields);
    Display display() const { return derive(m_fields); }

protected:
    QList<InlineRow> rows() const override;
    QString accessibleLabel() const override { return display().accessibleLabel; }

private:
    Fields m_fields;
};
