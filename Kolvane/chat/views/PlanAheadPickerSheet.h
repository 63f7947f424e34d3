#pragma once

#include <QDate>
#include <QWidget>

class Clock;
class QCalendarWidget;

// Picks a day from tomorrow on and reports its key ("yyyy-MM-dd") on "Plan";
// "Cancel" or closing reports nothing. "Plan" and "Cancel" close the sheet it
// is presented in.
class PlanAheadPickerSheet : public QWidget {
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
    void closeSheet();

    const Clock* m_clock;
    QCalendarWidget* m_calendar;
};
