#pragma once

#include "ui/PulsePalette.h"

#include <QDate>
#include <QWidget>

#include <functional>

class QCalendarWidget;

// Picks a day from the first day it may (tomorrow, which `firstDay` tells
// each time it is asked) and reports its key ("yyyy-MM-dd") on "Plan";
// "Cancel" or closing reports nothing. "Plan" and "Cancel" close the sheet it
// is presented in. The month is drawn in the app's palette and type: days
// before the first one show as disabled, weekends like any other day.
class PlanAheadPickerSheet : public QWidget {
    Q_OBJECT

public:
    // How a day cell of the month shows.
    struct DayLook {
        bool enabled = true; // can be picked
        bool selected = false;
        bool today = false;
        bool otherMonth = false; // a day of the month before or after
        PulseColor ink = PulseColor::PulseInk;
        std::optional<PulseColor> fill; // the selection's disc
    };
    static DayLook dayLook(QDate date, QDate firstDay, QDate selected, QDate today, int shownMonth);

    explicit PlanAheadPickerSheet(std::function<QDate()> firstDay, QWidget* parent = nullptr);

    QCalendarWidget* calendar() const { return m_calendar; }
    void confirm();

signals:
    void dayConfirmed(const QString& day);

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void closeSheet();
    void restyle();

    std::function<QDate()> m_firstDay;
    QCalendarWidget* m_calendar;
};
