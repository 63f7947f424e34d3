/*
 * Fills only the date and the label; all other fields keep their defaults.
 */
#include "day/WeekDayRow.h"

WeekDayRow WeekDayRow::placeholder(const QString& date, const QString& weekdayLabel) {
    WeekDayRow row;
    row.date = date;
    row.weekdayLabel = weekdayLabel;
    return row;
}
