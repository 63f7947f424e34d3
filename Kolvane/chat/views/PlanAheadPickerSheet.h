#pragma once

#include <QDate>
#include <QWidget>

#include <functional>

class QCalendarWidget;

// Picks a day from the first day it may (tomorrow, which `firstDay` tells
// each time it is asked) and reports its key ("yyyy-MM-dd") on "Plan";
// "Cancel" or closing reports nothing. "Plan" and "Cancel" close the sheet it
// is presented in.
class PlanAheadPickerSheet : public QWidget {
    Q_OBJECT

public:
    explicit PlanAheadPickerSheet(std::function<QDate()> firstDay, QWidget* parent = nullptr);

    QCalendarWidget* calendar() const { return m_calendar; }
    void confirm();

signals:
    void dayConfirmed(const QString& day);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void closeSheet();

    std::function<QDate()> m_firstDay;
    QCalendarWidget* m_calendar;
};
