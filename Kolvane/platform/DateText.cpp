#include "platform/DateText.h"

namespace {

bool monthFirst(const QLocale& locale) {
    const QString pattern = locale.dateFormat(QLocale::ShortFormat);
    const qsizetype month = pattern.indexOf(QLatin1Char('M'));
    const qsizetype day = pattern.indexOf(QLatin1Char('d'));
    return month >= 0 && day >= 0 && month < day;
}

} // namespace

QString DateText::pattern(Style style, const QLocale& locale) {
    const bool mdy = monthFirst(locale);
    const QString dayMonth = mdy ? QStringLiteral("MMM d") : QStringLiteral("d MMM");
    const QString weekday = mdy ? QStringLiteral("ddd, ") : QStringLiteral("ddd ");
    const QString year = mdy ? QStringLiteral(", yyyy") : QStringLiteral(" yyyy");
    switch (style) {
    case Style::weekdayDayMonth:
        return weekday + dayMonth;
    case Style::dayMonthYear:
        return dayMonth + year;
    case Style::weekdayDayMonthYear:
        return weekday + dayMonth + year;
    }
    return dayMonth;
}

QString DateText::format(const QDate& date, Style style, const QLocale& locale) {
    return locale.toString(date, pattern(style, locale));
}

QString DateText::dayKey(const QString& key, Style style, const QLocale& locale) {
    const QDate date = QDate::fromString(key, QStringLiteral("yyyy-MM-dd"));
    if (!date.isValid() || key.size() != 10)
        return key;
    return format(date, style, locale);
}
