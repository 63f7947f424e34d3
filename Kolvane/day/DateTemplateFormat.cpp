/*
 * Builds a QLocale date pattern from a template, taking only the day and month order from the
 * locale, and formats dates with it.
 */
#include "day/DateTemplateFormat.h"

namespace {

// "M/d/yy" has M at 0 and d at 2, so the month is first; "dd.MM.yy" is not. A pattern lacking
// either letter counts as day first.
bool monthFirst(const QLocale& locale) {
    const QString pattern = locale.dateFormat(QLocale::ShortFormat);
    const qsizetype month = pattern.indexOf(QLatin1Char('M'));
    const qsizetype day = pattern.indexOf(QLatin1Char('d'));
    return month >= 0 && day >= 0 && month < day;
}

} // namespace

// Month first, weekdayDayMonthYear gives "ddd, MMM d, yyyy"; day first, "ddd d MMM yyyy".
QString DateTemplateFormat::pattern(const QLocale& locale, DateTemplate layout) {
    const bool mdy = monthFirst(locale);
    QString dayMonth = mdy ? QStringLiteral("MMM d") : QStringLiteral("d MMM");
    switch (layout) {
    case DateTemplate::dayMonthYear:
        return dayMonth + (mdy ? QStringLiteral(", yyyy") : QStringLiteral(" yyyy"));
    case DateTemplate::weekdayDayMonth:
        return (mdy ? QStringLiteral("ddd, ") : QStringLiteral("ddd ")) + dayMonth;
    case DateTemplate::weekdayDayMonthYear:
        return (mdy ? QStringLiteral("ddd, ") : QStringLiteral("ddd ")) + dayMonth +
               (mdy ? QStringLiteral(", yyyy") : QStringLiteral(" yyyy"));
    }
    return dayMonth;
}

QString DateTemplateFormat::format(const QDate& date, DateTemplate layout, const QLocale& locale) {
    return locale.toString(date, pattern(locale, layout));
}
