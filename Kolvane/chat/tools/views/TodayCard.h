#pragma once

#include "chat/tools/GetTodayTotalsOutput.h"
#include "chat/tools/views/ToolCardFrame.h"

#include <QList>

class PulseLabel;

// Today's totals from a "getTodayTotals" call: protein, fat, carbs and
// energy eaten, each with its target and what is left or over when the
// answer carried targets.
class TodayCard : public CombinedToolCard {
    Q_OBJECT

public:
    struct Fields {
        GetTodayTotalsOutput payload;
    };

    struct Column {
        QString label;
        QString valueText; // "86g"; energy without a unit
        ThemedColor valueColor;
        std::optional<QString> targetText;  // "/150g"
        std::optional<QString> balanceText; // "12 over", "0 left"
        ThemedColor balanceColor;
    };

    struct Display {
        QString header;
        QList<Column> columns; // protein, fat, carbs, energy
        QString accessibleLabel;
    };

    static Display derive(const Fields& fields);

    explicit TodayCard(Fields fields, QWidget* parent = nullptr);

    const Fields& fields() const { return m_fields; }
    void setFields(const Fields& fields);
    Display display() const { return derive(m_fields); }

private:
    void apply();

    Fields m_fields;
    PulseLabel* m_header;
    struct ColumnLabels {
        PulseLabel* label;
        PulseLabel* value;
        PulseLabel* target;
        PulseLabel* balance;
    };
    QList<ColumnLabels> m_columns;
};
