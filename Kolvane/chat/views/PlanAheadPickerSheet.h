#pragma once

#include <QDate>
#include <QDialog>

class Clock;
class QCalendarWidget;

// Picks a day from tomorrow on and reports its key ("yyyy-MM-dd") on "Plan";
// "Cancel" or closing reports nothing.
class PlanAheadPickerSheet : public QDialog {
    Q_OBJECT

public:
    explicit PlanAheadPickerSheet(const Clock* clock, QWidget* parent = nullptr);

    // Tomorrow in local time, the first day that can be picked.
    static QDate startOfTomorrow(const QDateTime& now);

    QCalendarWidget* calendar() const { return m_calendar; }
    void confirm();

signals:
    void dayConfirmed(const QString& day);

protected:
    void showEvent(QShowEvent* event) override;

private:
    const Clock* m_clock;
    QCalendarWidget* m_calendar;
};
