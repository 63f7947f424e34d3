#pragma once

#include "day/DaySummary.h"

#include <QWidget>

#include <functional>

// The getMealPlan tool's card in the chat: the day's entries grouped by meal
// with their eaten subtotals, the eaten and planned totals at the foot, and
// "DAY DONE" once everything is eaten. A tap on an entry asks for its amount
// editor.
class DaySummaryCard : public QWidget {
    Q_OBJECT

public:
    explicit DaySummaryCard(GetMealPlanOutput payload, QWidget* parent = nullptr);
    const DaySummary& summary() const { return m_summary; }

signals:
    void entryTapped(const AmountEditContext& context);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    DaySummary m_summary;
};
