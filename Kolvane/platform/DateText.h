#pragma once

#include <QDate>
#include <QLocale>
#include <QString>

// How a screen writes a day for the user, where it has no form of its own:
// a few named styles, each with the parts in the order and punctuation the
// locale writes them (the month first where the locale's own short date puts
// it first). A day key or a wire date is never shown as it travels. Plain
// values only; reads the locale at every call. Qt has no skeleton formats,
// so the locale's order is read from its short date pattern.
class DateText {
public:
    enum class Style {
        weekdayDayMonth,     // Thu 17 Dec (Thu, Dec 17 where the month comes first)
        dayMonthYear,        // 19 Dec 2026 (Dec 19, 2026)
        weekdayDayMonthYear, // Thu 17 Dec 2026 (Thu, Dec 17, 2026)
    };

    DateText() = delete;

    // The Qt date pattern of `style` in `locale` (for a date field's display).
    static QString pattern(Style style, const QLocale& locale = {});
    static QString format(const QDate& date, Style style, const QLocale& locale = {});
    // A day key ("yyyy-MM-dd") in `style`; a text that is no day key is
    // given back as it is.
    static QString dayKey(const QString& key, Style style, const QLocale& locale = {});
};
