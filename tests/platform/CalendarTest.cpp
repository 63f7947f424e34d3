/*
 * Checks how a local day, hour and minute in a time zone become one UTC instant, using a table of
 * ordinary days, clock changes and bad input. A time skipped in spring resolves to the end of the
 * gap, a repeated one to its first occurrence, and invalid input to no value.
 */
#include "platform/Calendar.h"

#include <gtest/gtest.h>

TEST(CalendarTest, AWallTimeResolvesToTheInstantThatShowsIt) {
    const QTimeZone berlin(QByteArrayLiteral("Europe/Berlin"));
    const QTimeZone newYork(QByteArrayLiteral("America/New_York"));
    const auto utc = [](int year, int month, int day, int hour, int minute) {
        return QDateTime(QDate(year, month, day), QTime(hour, minute), Qt::UTC);
    };
    struct Case {
        const char* name;
        QTimeZone zone;
        QDate day;
        int hour;
        int minute;
        std::optional<QDateTime> expected;
    };
    // On 30 March Berlin jumps from 02:00 to 03:00, so 02:00 and 02:30 both give 01:00 UTC. On 26
    // October 02:30 occurs at 00:30 and 01:30 UTC, and the earlier one wins.
    const QList<Case> cases{
        {"winter", berlin, QDate(2025, 1, 15), 13, 0, utc(2025, 1, 15, 12, 0)},
        {"summer", berlin, QDate(2025, 7, 15), 13, 0, utc(2025, 7, 15, 11, 0)},
        {"in the spring gap: its end", berlin, QDate(2025, 3, 30), 2, 30, utc(2025, 3, 30, 1, 0)},
        {"gap's first minute", berlin, QDate(2025, 3, 30), 2, 0, utc(2025, 3, 30, 1, 0)},
        {"twice in autumn: the first", berlin, QDate(2025, 10, 26), 2, 30,
         utc(2025, 10, 26, 0, 30)},
        {"west of UTC, gap", newYork, QDate(2025, 3, 9), 2, 15, utc(2025, 3, 9, 7, 0)},
        {"west of UTC, repeat", newYork, QDate(2025, 11, 2), 1, 30, utc(2025, 11, 2, 5, 30)},
        {"UTC", QTimeZone::utc(), QDate(2025, 3, 30), 2, 30, utc(2025, 3, 30, 2, 30)},
        {"hour out of range", berlin, QDate(2025, 3, 30), 24, 0, std::nullopt},
        {"minute out of range", berlin, QDate(2025, 3, 30), 9, 60, std::nullopt},
        {"no day", berlin, QDate(), 9, 0, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Calendar::at(c.day, c.hour, c.minute, c.zone), c.expected) << c.name;
}
