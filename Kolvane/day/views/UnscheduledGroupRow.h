#pragma once

#include "day/AmountEditContext.h"
#include "day/DayPlan.h"

#include <QWidget>

#include <functional>

class QPushButton;
class QVBoxLayout;

// A foldable group of the plan entries that no meal slot claims; tapping an
// entry asks for its amount editor. Stand-in for the up-next views' own
// group, which replaces it.
class UnscheduledGroupRow : public QWidget {
    Q_OBJECT

public:
    struct Fields {
        QList<DayPlanEntry> entries;
        std::function<void(const AmountEditContext&)> onEntryTap;
    };

    explicit UnscheduledGroupRow(Fields fields, QWidget* parent = nullptr);
    bool expanded() const { return m_expanded; }
    void setExpanded(bool expanded);

private:
    Fields m_fields;
    bool m_expanded = false;
    QPushButton* m_header;
    QWidget* m_list;
};
