#pragma once

#include "chat/tools/GetTodayTotalsOutput.h"
#include "chat/tools/views/PayloadToolCard.h"

#include <QList>

class PulseLabel;

// Today's totals from a "getTodayTotals" call: protein, fat, carbs and
// energy eaten, each with its target and what is left or over when the
// answer carried targets.
class TodayCard : public PayloadToolCard<GetTodayTotalsOutput> {
    Q_OBJECT

public:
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

    Display display() const { return derive(fields()); }

private:
    void apply() override;

    PulseLabel* m_header;
    struct ColumnLabels {
        PulseLabel* label;
        PulseLabel* value;
        PulseLabel* target;
        PulseLabel* balance;
    };
    QList<ColumnLabels> m_columns;
};
