#pragma once

#include "day/WeekDayRow.h"

#include <QWidget>

class QHBoxLayout;

// The week's calories as bars against each day's target: one column per row,
// equal widths, 8 apart, the weekday label under each bar; today's column is
// outlined and its label blue. Each column is one accessibility element.
class WeekBarChart : public QWidget {
    Q_OBJECT

public:
    struct Fields {
        QList<WeekDayRow> rows;
        QString today;
        double maxHeight = 120;
        double scaleCeiling = 1.5;
    };

    explicit WeekBarChart(Fields fields, QWidget* parent = nullptr);
    void setFields(Fields fields);
    const Fields& fields() const { return m_fields; }
    // The column widgets, left to right.
    QList<QWidget*> columns() const { return m_columns; }

private:
    Fields m_fields;
    QHBoxLayout* m_layout;
    QList<QWidget*> m_columns;
};
