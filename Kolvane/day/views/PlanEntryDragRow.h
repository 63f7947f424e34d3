#pragma once

#include "day/DayPlan.h"

#include <QAbstractButton>

// One plan entry as a row (mark, name, grams) that can be dragged
// onto a meal slot of the queue, carrying its id under the app's own type.
class PlanEntryDragRow : public QAbstractButton {
    Q_OBJECT

public:
    explicit PlanEntryDragRow(DayPlanEntry entry, QWidget* parent = nullptr);
    const DayPlanEntry& entry() const { return m_entry; }
    QSize sizeHint() const override { return {300, 34}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    DayPlanEntry m_entry;
    QPoint m_pressAt;
};
