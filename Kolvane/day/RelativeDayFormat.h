#pragma once

#include <QCoreApplication>
#include <QDateTime>
#include <QString>

// Where a day key stands relative to today.
enum class RelativeDay {
    past,
    future,
    today,
    yesterday,
    tomorrow
};

// Classifies day keys against now (the caller's Clock) and labels days for
// the screens. Stateless; every call reads the current time zone and locale
// afresh.
class RelativeDayFormat {
    Q_DECLARE_TR_FUNCTIONS(RelativeDayFormat)

public:
    RelativeDayFormat() = delete;

    // Today, the calendar day before or after it, else future or past by
    // plain string order (a key that is not a date is compared as text).
    static RelativeDay classify(const QString& key, const QDateTime& now);

    // "Today", "Yesterday", "3d ago" up to six days back, then day and month
    // (with includeYear a two-digit year too) as the locale writes them. A
    // date in the future is "Today".
    static QString agoLabel(const QDateTime& date, bool includeYear, const QDateTime& now);

    // The key's weekday, day and month as the locale writes them, upper- or
    // lower-cased; a key that is not a date comes back unchanged.
    static QString shortDate(const QString& key, bool upperCase);

    // "TODAY", "YESTERDAY", "TOMORROW", else the upper-cased short date.
    static QString titleUppercased(const QString& key, const QDateTime& now);
    // "Today", "Yesterday", "Tomorrow", else the lower-cased short date.
    static QString title(const QString& key, const QDateTime& now);
};
