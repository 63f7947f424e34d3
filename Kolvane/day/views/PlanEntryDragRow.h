#pragma once

#include "day/AmountEditContext.h"
#include "day/DayPlan.h"

#include <QAbstractButton>

#include <functional>

// One plan entry as a tappable row (mark, name, grams) that can be dragged
// onto a meal slot of the queue, carrying its id under the app's own type.
class PlanEntryDragRow : public QAbstractButton {
    Q_OBJECT

public:
    PlanEntryDragRow(DayPlanEntry entry, std::function<void(const AmountEditContext&)> onTap,
                     QWidget* parent = nullptr);
    const DayPlanEntry& entry() const { return m_entry; }
    static AmountEditContext contextOf(const DayPlanEntry& entry);
    QSize sizeHint() const override { return {300, 34}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    DayPlanEntry m_entry;
    std::function<void(const AmountEditContext&)> m_onTap;
    QPoint m_pressAt;
};
