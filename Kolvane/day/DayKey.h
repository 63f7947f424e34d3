#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

#include <optional>

// The app's one name for a day: its local calendar date as "yyyy-MM-dd"
// (ASCII digits, Gregorian calendar, whatever the user's locale). The time
// zone is read afresh at every call, so keys follow a zone change at once.
// Keys sort chronologically as plain strings.
class DayKey {
public:
    DayKey() = delete;

    // The key of the local day that holds `instant`.
    static QString fromInstant(const QDateTime& instant);
    // The key of a calendar date.
    static QString fromDate(const QDate& date);
    // The key of the day `days` calendar days from `now` (negative: the
    // past), at the same wall-clock time rather than days × 24 hours away, so
    // a daylight-saving change never skips or repeats a day. `now` comes from
    // the caller's Clock.
    static QString offsetDays(int days, const QDateTime& now);

    // The date a key names; none unless the text is exactly a valid
    // "yyyy-MM-dd".
    static std::optional<QDate> toDate(const QString& key);
};
