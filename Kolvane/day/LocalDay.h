#pragma once

#include <QDate>
#include <QDateTime>

// Local calendar days of instants in the system's time zone, without
// reading the zone at every call: the zone is set up once and again only when
// it changes (TZ names another zone, or the zone file that an unset TZ stands
// for is replaced, which is looked for at most once a second). DayKey names
// its days through it.
class LocalDay {
public:
    LocalDay() = delete;

    // The local calendar date that holds `instant`; none for an invalid one.
    static QDate dateOf(const QDateTime& instant);
    // The first instant of `date` (its local midnight, or the first time
    // after it when midnight is skipped), in UTC; none for an invalid date.
    static QDateTime startOf(const QDate& date);
};
