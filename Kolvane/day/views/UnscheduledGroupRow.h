#pragma once

#include "day/AmountEditContext.h"
#include "day/DayPlan.h"

#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

class QAbstractButton;
class QVBoxLayout;

// A foldable group of the day's plan entries that no meal slot claims: a
// header with their count and calorie total, and, unfolded, one row per entry
// that opens its amount editor. Sends nothing; `expanded` is its only state.
class UnscheduledGroupRow : public QWidget {
    Q_OBJECT

public:
    struct Fields {
        QList<DayPlanEntry> entries;
        bool expanded = false; // the initial fold
    };

    struct EntryDisplay {
        QString status;             // "pending", "eaten" or "planned"
        std::optional<qint64> kcal; // shown only with an amount
        QString accessibleLabel;
    };
    struct Display {
        QString headerText; // "3 items · 420 kcal"
        QString headerAccessibleLabel;
        qint64 kcalTotal = 0;
        QList<EntryDisplay> entries;
    };
    static Display derive(const QList<DayPlanEntry>& entries);
    static AmountEditContext editContext(const DayPlanEntry& entry);

    explicit UnscheduledGroupRow(Fields fields, QWidget* parent = nullptr);
    bool expanded() const { return m_expanded; }
    void setExpanded(bool expanded);
    QAbstractButton* header() const { return m_header; }
    QList<QAbstractButton*> entryRows() const { return m_rows; }

signals:
    void entryTapped(const AmountEditContext& context);

private:
    Fields m_fields;
    bool m_expanded = false;
    // The running turn-and-fade of a toggle, if any.
    QPointer<QVariantAnimation> m_motion;
    QAbstractButton* m_header;
    QWidget* m_list;
    QList<QAbstractButton*> m_rows;
};
