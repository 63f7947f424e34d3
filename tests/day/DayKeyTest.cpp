/*
 * Checks how instants become day keys, how keys are moved, parsed and compared with today, and how
 * days are written for the reader. Results depend on the process's time zone and default locale,
 * which the tests change as they go, so an expected text belongs to the settings in force at that
 * call. The recurring rule is that days are counted on the calendar and not in blocks of 24 hours,
 * which is why many cases sit close to midnight or to a clock change.
 */
#include "day/DayKey.h"

#include "day/DayTimeZone.h"
#include "day/LocalDay.h"
#include "day/RelativeDayFormat.h"

#include <gtest/gtest.h>

namespace {

// The texts end in Z, which makes Qt read them as UTC; without it the same text would be taken as
// local time.
QDateTime utc(const char* text) {
    return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODate);
}

// A wall-clock time in the zone under test.
QDateTime local(int year, int month, int day, int hour, int minute) {
    // The wall time is resolved in the zone that is set, so a test has to set its zone before it
    // calls this.
    return QDateTime(QDate(year, month, day), QTime(hour, minute), Qt::LocalTime);
}

} // namespace

// London leaves GMT for BST on 2024-03-31 (a 23-hour day) and comes back on
// 2024-10-27 (a 25-hour day).

TEST(DayKeyTest, KeysFollowTheZoneInForceAtEachCall) {
    ScopedTimeZone zone("Europe/London");
    // In London this is 00:30 on 1 April, as summer time began that morning. Los Angeles is seven
    // hours behind UTC and still has 16:30 on the 31st; Tokyo already has 08:30 on the 1st.
    const QDateTime instant = utc("2024-03-31T23:30:00Z");
    EXPECT_EQ(DayKey::fromInstant(instant), QStringLiteral("2024-04-01"));
    EXPECT_EQ(DayKey::fromInstant(utc("2024-03-30T23:30:00Z")), QStringLiteral("2024-03-30"));
    ScopedTimeZone::set("America/Los_Angeles");
    EXPECT_EQ(DayKey::fromInstant(instant), QStringLiteral("2024-03-31"));
    ScopedTimeZone::set("Asia/Tokyo");
    EXPECT_EQ(DayKey::fromInstant(instant), QStringLiteral("2024-04-01"));

    // ASCII digits and the Gregorian calendar whatever the user's locale.
    QLocale::setDefault(QLocale(QLocale::Arabic, QLocale::Egypt));
    EXPECT_EQ(DayKey::fromInstant(utc("2024-03-09T12:00:00Z")), QStringLiteral("2024-03-09"));
    // The year is padded to four digits, which keeps the order of keys as text the same as the
    // order of their dates.
    EXPECT_EQ(DayKey::fromDate(QDate(987, 1, 2)), QStringLiteral("0987-01-02"));
}

// The zone is kept between calls, yet a TZ set to another zone (without the
// C library being told) is followed at the next call.
TEST(DayKeyTest, KeysFollowAZoneSetWithoutTzset) {
    ScopedTimeZone zone("Europe/London");
    const QDateTime instant = utc("2024-03-31T23:30:00Z");
    EXPECT_EQ(DayKey::fromInstant(instant), QStringLiteral("2024-04-01"));
    qputenv("TZ", "America/Los_Angeles");
    EXPECT_EQ(DayKey::fromInstant(instant), QStringLiteral("2024-03-31"));
    EXPECT_EQ(LocalDay::dateOf(instant), QDate(2024, 3, 31));
    qputenv("TZ", "Asia/Tokyo");
    // No DayKey call comes between this change of zone and the check, so LocalDay has to notice
    // the new zone by itself.
    EXPECT_EQ(LocalDay::dateOf(instant), QDate(2024, 4, 1));
    // An invalid time gives a null date and not some day near the epoch.
    EXPECT_EQ(LocalDay::dateOf(QDateTime()), QDate());
}

// A day's first instant is Qt's, through daylight-saving changes, a skipped
// midnight (Sao Paulo, 2018-11-04) and a repeated one (Havana, 2023-11-05).
TEST(DayKeyTest, StartOfLocalDayIsTheDaysFirstInstant) {
    // The March date in Havana has its midnight skipped too, so the day starts at 01:00. The Tokyo
    // date lies before 1970 and starts 33 hours before the epoch, at -118,800,000 ms, which covers
    // negative values. The Apia date follows the day Samoa left out when it moved across the date
    // line.
    const QList<std::pair<const char*, QDate>> cases = {
        {"Europe/London", QDate(2024, 3, 31)},     {"Europe/London", QDate(2024, 10, 27)},
        {"Europe/London", QDate(2024, 6, 1)},      {"America/Sao_Paulo", QDate(2018, 11, 4)},
        {"America/Sao_Paulo", QDate(2018, 11, 3)}, {"America/Havana", QDate(2023, 11, 5)},
        {"America/Havana", QDate(2023, 3, 12)},    {"Asia/Tokyo", QDate(1969, 12, 31)},
        {"Pacific/Apia", QDate(2011, 12, 31)}};
    ScopedTimeZone zone("UTC");
    for (const auto& [name, date] : cases) {
        // Set before both sides are computed, since Qt's startOfDay() also answers for the zone in
        // force.
        ScopedTimeZone::set(name);
        const QDateTime start = LocalDay::startOf(date);
        EXPECT_EQ(start.toMSecsSinceEpoch(), date.startOfDay().toMSecsSinceEpoch())
            << name << " " << date.toString(Qt::ISODate).toStdString();
    }
    EXPECT_FALSE(LocalDay::startOf(QDate()).isValid());
}

TEST(DayKeyTest, OffsetsCountCalendarDays) {
    ScopedTimeZone zone("Europe/London");
    struct Case {
        QDateTime now;
        int days;
        const char* key;
    };
    // Adding 24 hours to 23:30 on 30 March would give 00:30 on 1 April and miss the short day.
    // Taking 24 hours from 23:30 on 27 October would give 00:30 on the same date. The last case
    // crosses a leap February: 9 days back from 9 March is 29 February, and 21 more is the 8th.
    const Case cases[] = {
        {local(2024, 3, 30, 23, 30), 1, "2024-03-31"},   // into the 23-hour day
        {local(2024, 3, 31, 23, 30), -1, "2024-03-30"},  // back out of it
        {local(2024, 10, 27, 23, 30), -1, "2024-10-26"}, // out of the 25-hour day
        {local(2024, 10, 26, 0, 30), 1, "2024-10-27"},
        {local(2024, 3, 31, 1, 30), 0, "2024-03-31"}, // a wall time the change skips
        {local(2024, 12, 31, 12, 0), 1, "2025-01-01"},
        {local(2024, 3, 1, 12, 0), -1, "2024-02-29"},
        {local(2024, 3, 9, 12, 0), -30, "2024-02-08"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DayKey::offsetDays(c.days, c.now), QString::fromLatin1(c.key))
            << c.now.toString(Qt::ISODate).toStdString() << " " << c.days;
}

TEST(DayKeyTest, OnlyExactValidKeysParse) {
    EXPECT_EQ(DayKey::toDate(QStringLiteral("2024-02-29")), QDate(2024, 2, 29));
    // A day has one accepted spelling: zero-padded, with hyphens and no blanks around it. A
    // well-formed text for a date that does not exist is refused as well.
    for (const char* text : {"2023-02-29", "2024-3-9", "2024-03-09 ", "today", "", "20240309"})
        EXPECT_EQ(DayKey::toDate(QString::fromLatin1(text)), std::nullopt) << text;
}

TEST(DayKeyTest, ClassifyByCalendarDaysAcrossDaylightSavingChanges) {
    ScopedTimeZone zone("Europe/London");
    struct Case {
        QDateTime now;
        const char* key;
        RelativeDay expected;
    };
    const QDateTime longDay = local(2024, 10, 27, 23, 30);       // 24 h earlier is still the 27th
    const QDateTime beforeShortDay = local(2024, 3, 30, 23, 30); // 24 h later is 1 April
    // A key is not parsed before it is compared: one that is not today, yesterday or tomorrow is
    // placed by its order as text. So "2024-13-45" counts as future because "13" sorts after "10",
    // and the empty key sorts before everything and counts as past.
    const Case cases[] = {
        {longDay, "2024-10-27", RelativeDay::today},
        {longDay, "2024-10-26", RelativeDay::yesterday},
        {longDay, "2024-10-28", RelativeDay::tomorrow},
        {longDay, "2024-10-25", RelativeDay::past},
        {longDay, "2024-10-29", RelativeDay::future},
        {beforeShortDay, "2024-03-31", RelativeDay::tomorrow},
        {beforeShortDay, "2024-04-01", RelativeDay::future},
        {beforeShortDay, "2024-03-29", RelativeDay::yesterday},
        {longDay, "someday", RelativeDay::future}, // letters sort after digits
        {longDay, "2024-13-45", RelativeDay::future},
        {longDay, "", RelativeDay::past},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RelativeDayFormat::classify(QString::fromLatin1(c.key), c.now), c.expected)
            << c.key << " at " << c.now.toString(Qt::ISODate).toStdString();
}

TEST(DayKeyTest, AgoLabels) {
    ScopedTimeZone zone("Europe/London");
    const QDateTime now = local(2025, 3, 10, 12, 0);
    EXPECT_EQ(RelativeDayFormat::agoLabel(local(2025, 3, 10, 23, 0), false, now), "Today");
    // A time days ahead of now still reads "Today"; there is no wording for the future.
    EXPECT_EQ(RelativeDayFormat::agoLabel(local(2025, 3, 14, 9, 0), false, now), "Today");
    EXPECT_EQ(RelativeDayFormat::agoLabel(local(2025, 3, 9, 23, 59), false, now), "Yesterday");
    // Only 71 hours lie between the two times, but the dates are three apart, and the dates
    // decide.
    EXPECT_EQ(RelativeDayFormat::agoLabel(local(2025, 3, 7, 13, 0), true, now), "3d ago");
    EXPECT_EQ(RelativeDayFormat::agoLabel(local(2025, 3, 4, 0, 1), true, now), "6d ago");
    // The seventh day back is where the count gives way to a date. The flag adds a two-digit year
    // there and changes nothing in the "3d ago" form.
    EXPECT_EQ(RelativeDayFormat::agoLabel(local(2025, 3, 3, 12, 0), false, now), "3 Mar");
    EXPECT_EQ(RelativeDayFormat::agoLabel(local(2025, 3, 3, 12, 0), true, now), "3 Mar 25");
    // The 23-hour day still counts as one calendar day.
    EXPECT_EQ(
        RelativeDayFormat::agoLabel(local(2024, 3, 31, 0, 30), false, local(2024, 4, 1, 0, 15)),
        "Yesterday");

    // Day and month (and year) as the locale writes them.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(RelativeDayFormat::agoLabel(local(2025, 3, 3, 12, 0), true, now), "Mar 3, 25");
    QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));
    EXPECT_EQ(RelativeDayFormat::agoLabel(local(2025, 3, 3, 12, 0), false, now), "3月3日");
    EXPECT_EQ(RelativeDayFormat::agoLabel(local(2025, 3, 3, 12, 0), true, now), "25年3月3日");
}

TEST(DayKeyTest, ShortDatesAndTitles) {
    // The C locale gives fixed English names without a comma, so the texts below do not depend on
    // the machine.
    ScopedTimeZone zone("Europe/London", QLocale::c());
    const QString monday = QStringLiteral("2025-03-03");
    EXPECT_EQ(RelativeDayFormat::shortDate(monday, false), "mon 3 mar");
    EXPECT_EQ(RelativeDayFormat::shortDate(monday, true), "MON 3 MAR");
    // Text that is not a day key comes back as it was, without upper- or lower-casing.
    EXPECT_EQ(RelativeDayFormat::shortDate(QStringLiteral("Someday"), true), "Someday");
    EXPECT_EQ(RelativeDayFormat::shortDate(QStringLiteral("Someday"), false), "Someday");

    const QDateTime now = local(2025, 3, 10, 12, 0);
    EXPECT_EQ(RelativeDayFormat::title(QStringLiteral("2025-03-10"), now), "Today");
    EXPECT_EQ(RelativeDayFormat::title(QStringLiteral("2025-03-09"), now), "Yesterday");
    EXPECT_EQ(RelativeDayFormat::title(QStringLiteral("2025-03-11"), now), "Tomorrow");
    // A week away there is no word for the day, so the title falls back to the short date.
    EXPECT_EQ(RelativeDayFormat::title(monday, now), "mon 3 mar");
    EXPECT_EQ(RelativeDayFormat::titleUppercased(QStringLiteral("2025-03-11"), now), "TOMORROW");
    EXPECT_EQ(RelativeDayFormat::titleUppercased(monday, now), "MON 3 MAR");

    // Weekday, day and month in the order and punctuation of the locale:
    // day first, month first and year first.
    const struct {
        QLocale locale;
        const char* lower;
        const char* upper;
    } locales[] = {
        {QLocale(QLocale::English, QLocale::UnitedKingdom), "mon, 3 mar", "MON, 3 MAR"},
        {QLocale(QLocale::English, QLocale::UnitedStates), "mon, mar 3", "MON, MAR 3"},
        {QLocale(QLocale::Swedish, QLocale::Sweden), "mån 3 mars", "MÅN 3 MARS"},
        {QLocale(QLocale::Japanese, QLocale::Japan), "3月3日(月)", "3月3日(月)"},
    };
    for (const auto& c : locales) {
        // The formats follow the default locale at the time of the call, so it is replaced before
        // both titles are made.
        QLocale::setDefault(c.locale);
        EXPECT_EQ(RelativeDayFormat::title(monday, now), QString::fromUtf8(c.lower));
        // Upper-casing covers letters outside ASCII, as in "mån" to "MÅN". Japanese has no letter
        // case, so its two texts are equal. The literals are UTF-8, hence the conversion.
        EXPECT_EQ(RelativeDayFormat::titleUppercased(monday, now), QString::fromUtf8(c.upper));
    }
}
