/*
 * Places days relative to a given now and turns the result into labels. The two title functions
 * classify a key and fall back on shortDate for days further off than yesterday or tomorrow, while
 * agoLabel starts from an instant and counts calendar days itself.
 */
#include "day/RelativeDayFormat.h"

#include "day/DayKey.h"
#include "platform/DateText.h"

#include <QLocale>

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
    // Counts local dates, not spans of 24 hours: 23:50 seen at 00:10 is one day ago, though only
    // 20 minutes have passed. A date two days ahead gives -2, which is raised to 0.
    const qint64 days = std::max<qint64>(0, day.daysTo(now.toLocalTime().date()));
    if (days == 0)
        return tr("Today");
    if (days == 1)
        return tr("Yesterday");
    if (days < 7)
        return tr("%1d ago").arg(days);
    return DateText::format(day, includeYear ? DateText::Style::dayMonthShortYear
                                             : DateText::Style::dayMonth);
}

QString RelativeDayFormat::shortDate(const QString& key, bool upperCase) {
    const auto date = DayKey::toDate(key);
    if (!date)
        return key;
    // One locale both writes and cases the text, since some letters, such as the Turkish i, change
    // case differently by language.
    const QLocale locale;
    const QString text = DateText::format(*date, DateText::Style::weekdayDayMonth, locale);
    return upperCase ? locale.toUpper(text) : locale.toLower(text);
}

QString RelativeDayFormat::titleUppercased(const QString& key, const QDateTime& now) {
    const QLocale locale;
    // There is no default case, so the compiler can warn when a new RelativeDay value is not
    // handled.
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
    // The relative words keep the case of their translation; only the fallback date is
    // lower-cased.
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
