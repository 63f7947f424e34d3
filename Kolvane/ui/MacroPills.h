#pragma once

#include "ui/InlineRow.h"
#include "ui/InlineRowsWidget.h"

#include <QWidget>

// The four numbers of a food, meal or day as bare figures in their colours,
// each in a column of fixed minimum width so that rows line up:
// protein, fat, carbohydrate | energy. `tight` is the compact variant.
class MacroPills : public InlineRowsWidget {
    Q_OBJECT

public:
    struct Fields {
        int p = 0;
        int f = 0;
        int c = 0;
        int kcal = 0;
        bool tight = false;
    };

    struct Display {
        InlineRow row;
        QString accessibleLabel;
    };

    static Display derive(const Fields& fields);

    explicit MacroPills(Fields fields, QWidget* parent = nullptr);

    const Fields& fields() const { return m_fields; }
    void setFields(const Fields& fields);
    Display display() const { return derive(m_fields); }

protected:
    QList<InlineRow> rows() const override;
    QString accessibleLabel() const override { return display().accessibleLabel; }

private:
    Fields m_fields;
};
