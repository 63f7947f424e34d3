#include "day/RelativeDayFormat.h"

#include "day/DayKey.h"

#include <QLocale>

namespace {

// Qt has no date skeletons; a locale whose short date puts the month first
// gets the month first here too ("Mar 3" rather than "3 Mar").
bool monthFirst(const QLocale& locale) {
    const QString format = locale.dateFormat(QLocale::ShortFormat);
    const qsizetype month = format.indexOf(u'M');
    const qsizetype day = format.indexOf(u'd');
    return month >= 0 && day >= 0 && month < day;
}

QString dayMonthPattern(const QLocale& locale, bool withWeekday, bool withYear) {
    QString pattern = monthFirst(locale) ? QStringLiteral("MMM d") : QStringLiteral("d MMM");
    if (withYear)
        pattern += monthFirst(locale) ? QStringLiteral(", yy") : QStringLiteral(" yy");
    if (withWeekday)
        pattern.prepend(monthFirst(locale) ? QStringLiteral("ddd, ") : QStringLiteral("ddd "));
    return pattern;
}

} // namespace

RelativeDay RelativeDayFormat::classify(const QString& key, const QDateTime& now) {
    const QString today = DayKey::fromInstant(now);
    if (key == today)
        return RelativeDay::today;
    // Calendar days, not now ± 24 hours: on a day with a daylight-saving
    // change the 24-hour shift can land on today again or skip a day.
    if (key == DayKey::offsetDays(-1, now))
        return RelativeDay::yesterday;
    if (key == DayKey::offsetDays(1, now))
        return RelativeDay::tomorrow;
    return today < key ? RelativeDay::future : RelativeDay::past;
}

QString RelativeDayFormat::agoLabel(const QDateTime& date, bool includeYear, const QDateTime& now) {
    const QDate day = date.toLocalTime().date();
    const qint64 days = std::max<qint64>(0, day.daysTo(now.toLocalTime().date()));
    if (days == 0)
        return tr("Today");
    if (days == 1)
        return tr("Yesterday");
    if (days < 7)
        return tr("%1d ago").arg(days);
    const QLocale locale;
    return locale.toString(day, dayMonthPattern(locale, false, includeYear));
}

QString RelativeDayFormat::shortDate(const QString& key, bool upperCase) {
    const auto date = DayKey::toDate(key);
    if (!date)
        return key;
    const QLocale locale;
    const QString text = locale.toString(*date, dayMonthPattern(locale, true, false));
    return upperCase ? locale.toUpper(text) : locale.toLower(text);
}

QString RelativeDayFormat::titleUppercased(const QString& key, const QDateTime& now) {
    const QLocale locale;
    switch (classify(key, now)) {
    case RelativeDay::tomorrow:
        return locale.toUpper(tr("Tomorrow"));
    case RelativeDay::yesterday:
        return locale.toUpper(tr("Yesterday"));
    case RelativeDay::today:
        return locale.toUpper(tr("Today"));
    case RelativeDay::past:
    case RelativeDay::future:
        break;
    }
    return shortDate(key, true);
}

QString RelativeDayFormat::title(const QString& key, const QDateTime& now) {
    switch (classify(key, now)) {
    case RelativeDay::tomorrow:
        return tr("Tomorrow");
    case RelativeDay::yesterday:
        return tr("Yesterday");
    case RelativeDay::today:
        return tr("Today");
    case RelativeDay::past:
    case RelativeDay::future:
        break;
    }
    return shortDate(key, false);
}
