#pragma once

#include <QDate>
#include <QLocale>
#include <QString>

// Date layouts named by their parts rather than by a fixed pattern.
enum class DateTemplate {
    dayMonthYear,        // "d MMM yyyy"
    weekdayDayMonth,     // "EEE d MMM"
    weekdayDayMonthYear, // "EEE d MMM yyyy"
};

// Formats a date with the parts of a template in the order and punctuation
// the locale writes them (month first where the locale's own short date puts
// the month before the day). Qt has no skeleton formats, so the locale's
// order is read from its short date pattern. Reads the locale at every call.
class DateTemplateFormat {
public:
    DateTemplateFormat() = delete;

    static QString pattern(const QLocale& locale, DateTemplate layout);
    static QString format(const QDate& date, DateTemplate layout, const QLocale& locale = {});
};
