#pragma once

#include <QDate>
#include <QDateTime>
#include <QTimeZone>

#include <optional>

// Wall-clock arithmetic in a time zone, the system's unless one is given.
class Calendar {
public:
    Calendar() = delete;

    // The instant at `hour`:`minute`:00 on `day` in `zone`. A wall time that a
    // spring-forward change skips gives the first instant after the gap
    // (02:30 on such a day gives 03:00); one that occurs twice gives its first
    // occurrence. Nothing for an invalid day or an hour or minute out of
    // range.
    static std::optional<QDateTime> at(const QDate& day, int hour, int minute,
                                       const QTimeZone& zone = QTimeZone::systemTimeZone());

    // The local date of `instant` in `zone`.
    static QDate dateOf(const QDateTime& instant,
                        const QTimeZone& zone = QTimeZone::systemTimeZone());
};
