#pragma once

#include <QDate>
#include <QLocale>
#include <QString>

// How a screen writes a day for the user where the locale decides the form:
// a few named styles, each the locale's own pattern for the fields it names
// (order, punctuation and the words between them: "Thu, Dec 17" in American
// English, "tors 17 dec." in Swedish, "12月17日(木)" in Japanese). The C
// locale has no conventions of its own and gets the fields in the order the
// style names them. Plain values only; reads the locale at every call. A day
// key or a wire date is never shown as it travels.
class DateText {
public:
    enum class Style {
        weekdayDayMonth,     // abbreviated weekday, day, abbreviated month
        dayMonth,            // day, abbreviated month
        dayMonthShortYear,   // day, abbreviated month, two-digit year
        dayMonthYear,        // day, abbreviated month, year
        weekdayDayMonthYear, // abbreviated weekday, day, abbreviated month, year
        medium,              // the locale's medium date ("Dec 17, 2026", "17.12.2026")
    };

    DateText() = delete;

    // The Qt date pattern of `style` in `locale` (for a date field's display).
    static QString pattern(Style style, const QLocale& locale = {});
    static QString format(const QDate& date, Style style, const QLocale& locale = {});
    // A day key ("yyyy-MM-dd") in `style`; a text that is no day key is
    // given back as it is.
    static QString dayKey(const QString& key, Style style, const QLocale& locale = {});
};
