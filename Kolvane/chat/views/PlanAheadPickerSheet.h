#pragma once

#include <QDate>
#include <QDialog>

#include <functional>

class Clock;
class QCalendarWidget;

// Picks a day from tomorrow on and hands its key ("yyyy-MM-dd") to the host
// on "Plan"; "Cancel" or closing hands nothing.
class PlanAheadPickerSheet : public QDialog {
public:
    PlanAheadPickerSheet(const Clock* clock, std::function<void(const QString&)> onConfirm,
                         QWidget* parent = nullptr);

    // Tomorrow in local time, the first day that can be picked.
    static QDate startOfTomorrow(const QDateTime& now);

    QCalendarWidget* calendar() const { return m_calendar; }
    void confirm();

protected:
    void showEvent(QShowEvent* event) override;

private:
    const Clock* m_clock;
    std::function<void(const QString&)> m_onConfirm;
    QCalendarWidget* m_calendar;
};
