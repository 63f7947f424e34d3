/*
 * Exercises the free functions that turn raw weigh-ins into a chart. Times are parsed strictly,
 * weigh-ins are grouped by local day, and each day's lowest weight becomes a point with a smoothed
 * trend value; further helpers choose the value range, the axis marks and the point nearest to a
 * moment. Days depend on the process's time zone, so each test that works with dates sets a
 * ScopedTimeZone first.
 */
#include "health/WeightSeries.h"

#include "day/DayTimeZone.h"

#include <QSet>

#include <gtest/gtest.h>

// The weight series in a fixed zone one hour ahead of UTC.

namespace {

// The creation time and the id are optional and come last, since most cases need only a weight and
// a time.
DayState::WeightSample sample(double kg, const QString& loggedAt,
                              const std::optional<QString>& createdAt = std::nullopt,
                              const std::optional<QString>& id = std::nullopt) {
    DayState::WeightSample s;
    s.weightKg = kg;
    s.loggedAt = loggedAt;
    s.createdAt = createdAt;
    s.id = id;
    return s;
}

QDateTime utc(const QString& text) {
    return QDateTime::fromString(text, Qt::ISODate).toUTC();
}

} // namespace

TEST(WeightSeriesTest, ReadsOnlyStrictTimesAndDayKeys) {
    // Etc zone names have their sign reversed: this one is UTC+1, so midnight on 1 March is 23:00Z
    // on 28 February.
    ScopedTimeZone zone("Etc/GMT-1");
    struct Case {
        const char* text;
        const char* expectedUtc; // nullptr: refused
    };
    // An instant needs the "T", the seconds and either "Z" or an offset with a colon; a bare date
    // is the only shorter form. A fraction may have fewer than three digits and is read as a
    // decimal, so .3 is 300 ms. Days and hours that do not exist are refused, not rolled over: 30
    // February and 24:00 give nothing.
    const Case cases[] = {
        {"2025-03-01T07:30:12.345Z", "2025-03-01T07:30:12.345Z"},
        {"2025-03-01T07:30:12.3Z", "2025-03-01T07:30:12.300Z"},
        {"2025-03-01T09:30:12+02:00", "2025-03-01T07:30:12.000Z"},
        {"2025-03-01T02:30:12-05:30", "2025-03-01T08:00:12.000Z"},
        {"2025-03-01", "2025-02-28T23:00:00.000Z"}, // local midnight
        {"2025-03-01 07:30", nullptr},
        {"2025-03-01T07:30:12", nullptr},
        {"2025-03-01 07:30:12Z", nullptr},
        {"2025-03-01T07:30Z", nullptr},
        {"2025-03-01T07:30:12.Z", nullptr},
        {"2025-03-01T07:30:12+0200", nullptr},
        {"2025-02-30T07:30:12Z", nullptr},
        {"2025-03-01T24:00:00Z", nullptr},
        {"2025-03-01T07:30:12Zx", nullptr},
        {"", nullptr},
        {"yesterday", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto parsed = parseWeightDate(QString::fromUtf8(c.text));
        // Refused rows end here, so the value is read below only when one is expected.
        if (!c.expectedUtc) {
            EXPECT_FALSE(parsed.has_value());
            continue;
        }
        ASSERT_TRUE(parsed.has_value());
        EXPECT_EQ(parsed->toUTC().toString(Qt::ISODateWithMs), QString::fromUtf8(c.expectedUtc));
    }
}

TEST(WeightSeriesTest, AnInstantBelongsToItsLocalDay) {
    ScopedTimeZone zone("Etc/GMT-1");
    // 23:30Z is 00:30 on 2 March in this zone, so that weigh-in moves to the next day. The
    // unreadable one gets no group of its own and joins no other.
    const auto groups = weightSamplesByDay(
        {sample(80, "2025-03-01T23:30:00Z"), sample(81, "2025-03-01"), sample(82, "garbage")});
    EXPECT_EQ(groups.keys(), (QStringList{"2025-03-01", "2025-03-02"}));
    EXPECT_EQ(groups["2025-03-02"].front().weightKg, 80);
    EXPECT_EQ(groups["2025-03-01"].front().weightKg, 81);
}

TEST(WeightSeriesTest, OrdersByEffectiveTimeNewestFirstKeepingTies) {
    ScopedTimeZone zone("Etc/GMT-1");
    const QList<DayState::WeightSample> day{
        sample(1, "2025-03-01T08:00:00Z", std::nullopt, "a"),
        sample(2, "2025-03-01T09:00:00Z", "2025-03-01T07:00:00Z", "b"), // created earliest
        sample(3, "2025-03-01T08:00:00Z", std::nullopt, "c"),           // ties with a
        sample(4, "2025-03-01T10:00:00Z", "unreadable", "d"),           // falls back to logged
    };
    QStringList ids;
    for (const auto& s : weightSamplesByDay(day).value("2025-03-01"))
        ids << *s.id;
    // The effective times are 10:00 for d, 08:00 for a and c, and 07:00 for b. Equal times keep
    // their input order, so the sort has to be stable.
    EXPECT_EQ(ids, (QStringList{"d", "a", "c", "b"}));

    // A later createdAt wins over another's later loggedAt; the first of equals wins.
    EXPECT_EQ(latestWeightSample(
                  {sample(1, "2025-03-05T08:00:00Z", std::nullopt, "late-logged"),
                   sample(2, "2025-03-01T08:00:00Z", "2025-03-06T00:00:00Z", "late-created")})
                  ->id,
              "late-created");
    EXPECT_EQ(latestWeightSample({sample(1, "2025-03-01", std::nullopt, "x"),
                                  sample(2, "2025-03-01", std::nullopt, "y")})
                  ->id,
              "x");
    // An unreadable time becomes the distant past instead of an error, which places the weigh-in
    // behind those with a readable time.
    EXPECT_EQ(weightSampleTime(sample(1, "bad")), weightDistantPast());
    EXPECT_FALSE(latestWeightSample({}).has_value());
}

TEST(WeightSeriesTest, SeriesTakesEachDaysLowestWithinTheWindowAndSmoothsIt) {
    ScopedTimeZone zone("Etc/GMT-1");
    // This is 13:00 local time on 31 March, so a window of 7 days starts at local midnight on 24
    // March, which is 23:00Z on the 23rd.
    const QDateTime now = utc("2025-03-31T12:00:00Z");
    const auto points = weightSeries(
        {
            sample(90, "2025-03-23T22:59:00Z"),   // 23 March local: one day too old for a week
            sample(80.0, "2025-03-23T23:00:00Z"), // local midnight of 24 March: in
            sample(82.4, "2025-03-25T08:00:00Z"),
            sample(81.9, "2025-03-25T09:00:00Z"),
            sample(81.9, "2025-03-25T10:00:00Z"),
            sample(81.0, "2025-04-01T08:00:00Z"), // tomorrow stays in
            sample(70, "not a time"),
        },
        7, now);
    // Seven weigh-ins leave three days: the 24th, the 25th and 1 April. The one before the cutoff
    // and the unreadable one are dropped, and the three on the 25th become one point at 81.9.
    ASSERT_EQ(points.size(), 3);
    EXPECT_EQ(points[0].date, QDate(2025, 3, 24).startOfDay());
    EXPECT_EQ(points[1].scaleKg, 81.9);
    EXPECT_EQ(points[2].date, QDate(2025, 4, 1).startOfDay());
    // The first point's trend is its own weight. Each later one takes nine tenths of the previous
    // trend and one tenth of the new weight: 72 + 8.19 = 80.19 for the 25th.
    EXPECT_DOUBLE_EQ(points[0].trendKg, 80.0);
    EXPECT_DOUBLE_EQ(points[1].trendKg, 0.9 * 80.0 + 0.1 * 81.9);
    EXPECT_NE(points[0].id, points[1].id);

    // Given newest first on purpose. The series runs oldest first, so smoothing starts at 80 and
    // the next value is 0.9 * 80 + 0.1 * 81 = 80.1.
    const auto twoDays =
        weightSeries({sample(81, "2025-03-31"), sample(80, "2025-03-30")}, 30, now);
    ASSERT_EQ(twoDays.size(), 2);
    EXPECT_NEAR(twoDays[0].trendKg, 80.0, 1e-9);
    EXPECT_NEAR(twoDays[1].trendKg, 80.1, 1e-9);

    EXPECT_TRUE(weightSeries({}, 7, now).isEmpty());
    // When no weigh-in has a readable time the result is empty, the same as for no input.
    EXPECT_TRUE(weightSeries({sample(80, "2025-03-31 08:00")}, 7, now).isEmpty());
}

// The series reads only the window's weigh-ins through the zone; at the
// window's edge every zone still decides, and a day key counts as its local
// midnight (none on a day the zone skips).
TEST(WeightSeriesTest, SeriesWindowEdgeFollowsTheZone) {
    const QDateTime now = utc("2025-03-31T12:00:00Z");
    {
        ScopedTimeZone zone("Pacific/Kiritimati"); // UTC+14: now is 1 April, cutoff 25 March
        // Local midnight on the 25th is 10:00Z on the 24th, so one second separates the first two
        // weigh-ins. The other two fall on the same day, where the lower, 82, is kept.
        const auto points = weightSeries({sample(81, "2025-03-24T09:59:59Z"),    // 24th
                                          sample(82, "2025-03-24T10:00:00Z"),    // 25th
                                          sample(83, "2025-03-24T10:00:00.5Z")}, // 25th
                                         7, now);
        ASSERT_EQ(points.size(), 1);
        EXPECT_EQ(points[0].scaleKg, 82);
    }
    {
        ScopedTimeZone zone("Etc/GMT+12"); // UTC-12: now is still 31 March, cutoff 24th
        // Local midnight on the 24th is 12:00Z. The first weigh-in is therefore 23:59:59 on the
        // 24th and in, the second 23:59:59 on the 23rd and out. The day key for the 24th then
        // gives the lower weight, 78.
        const auto points = weightSeries({sample(80, "2025-03-25T11:59:59+00:00"), // 24th
                                          sample(79, "2025-03-24T11:59:59Z"),      // 23rd
                                          sample(78, "2025-03-24"), sample(77, "2025-03-23")},
                                         7, now);
        ASSERT_EQ(points.size(), 1);
        EXPECT_EQ(points[0].scaleKg, 78);
    }
    {
        ScopedTimeZone zone("Pacific/Apia"); // 30 December 2011 never happened there
        const auto points = weightSeries({sample(70, "2011-12-30"), sample(71, "2011-12-29")}, 7,
                                         utc("2011-12-31T12:00:00Z"));
        ASSERT_EQ(points.size(), 1); // the skipped day has no midnight to read
        EXPECT_EQ(points[0].date, QDate(2011, 12, 29).startOfDay());
    }
}

TEST(WeightSeriesTest, RangesReadOnlyTheirExactNames) {
    EXPECT_EQ(weightRangeFromRawValue("threeMonths"), WeightRange::threeMonths);
    EXPECT_EQ(weightRangeFromRawValue("week"), WeightRange::week);
    // Names are matched with their case, so a stored value in another spelling gives no range
    // instead of a near match.
    EXPECT_FALSE(weightRangeFromRawValue("THREEMONTHS").has_value());
    EXPECT_FALSE(weightRangeFromRawValue("").has_value());
    EXPECT_EQ(weightRangeDays(WeightRange::threeMonths), 90);
}

TEST(WeightSeriesTest, ChartDomainLabelsAndNearestDay) {
    ScopedTimeZone zone("Etc/GMT-1");
    const auto point = [](int day, double scale, double trend) {
        return WeightPoint{QUuid::createUuid(), QDate(2025, 3, day).startOfDay(), scale, trend};
    };
    // No points still give a range with some height, so a chart can divide by it.
    EXPECT_EQ(weightYDomain({}), std::make_pair(0.0, 1.0));
    // One kilogram is added below the lowest and above the highest value, which also keeps a
    // single weight from giving a flat range.
    EXPECT_EQ(weightYDomain({point(1, 80, 80)}), std::make_pair(79.0, 81.0));
    // Both series count: the low end is the scale's 78.2 - 1 = 77.2, the high end the trend's 84.9
    // + 1 = 85.9.
    const auto wide = weightYDomain({point(1, 84, 84.9), point(2, 78.2, 80)});
    EXPECT_DOUBLE_EQ(wide.first, 77.2);
    EXPECT_DOUBLE_EQ(wide.second, 85.9);

    EXPECT_EQ(weightAxisLabelFormat(WeightRange::month), "d");
    EXPECT_EQ(weightAxisLabelFormat(WeightRange::threeMonths), "MMM");

    const QList<WeightPoint> days{point(1, 80, 80), point(3, 81, 80), point(4, 82, 80)};
    struct Case {
        QDateTime at;
        qsizetype index;
    };
    // Midnight on the 2nd is 24 hours from both neighbours, and one second more tips it to the
    // 3rd. Moments outside the points go to the first or last one.
    const Case cases[] = {
        {QDate(2025, 3, 2).startOfDay(), 0}, // halfway between the 1st and the 3rd: the earlier
        {QDate(2025, 3, 2).startOfDay().addSecs(1), 1},
        {QDate(2025, 2, 1).startOfDay(), 0},
        {QDate(2025, 4, 1).startOfDay(), 2},
        {QDate(2025, 3, 3).startOfDay().addSecs(7 * 3600), 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(nearestWeightPoint(days, c.at), c.index) << c.at.toString().toStdString();
    EXPECT_FALSE(nearestWeightPoint({}, QDateTime::currentDateTime()).has_value());
}

TEST(WeightSeriesTest, AxisMarksNeverRepeatALabel) {
    ScopedTimeZone zone("Etc/GMT-1");
    // Both ends of a case default to the same hour, so the span is a whole number of days unless
    // an hour is given.
    const auto at = [](int month, int day, int hour = 9) {
        return QDateTime(QDate(2025, month, day), QTime(hour, 0));
    };
    struct Case {
        const char* name;
        WeightRange range;
        QDateTime start;
        QDateTime end;
        int maxTicks;
        int count;
        QString format;
    };
    // Five marks over 89 days are 22.25 days apart and fall on 3 and 25 November; four are about
    // 29.7 days apart and give Sep, Oct, Nov and Dec. If fewer marks cannot help because both ends
    // read the same, as with two Thursdays, the format gains a part instead. The one-day span
    // keeps two marks, since a third at 09:00 on the 18th would repeat that date.
    const Case cases[] = {
        // Five even marks over these 89 days fall twice in November.
        {"three months", WeightRange::threeMonths, at(9, 20), at(12, 18), 5, 4, "MMM"},
        {"a month", WeightRange::month, at(11, 19), at(12, 18), 5, 5, "d"},
        // The 18th at both ends: the month is added.
        {"the 18th to the 18th", WeightRange::month, at(11, 18), at(12, 18), 5, 5, "d MMM"},
        {"six days", WeightRange::week, at(12, 12), at(12, 18), 5, 5, "ddd"},
        {"Thursday to Thursday", WeightRange::week, at(12, 11), at(12, 18), 5, 5, "ddd d"},
        {"two weeks on a 3M axis", WeightRange::threeMonths, at(12, 1), at(12, 14), 5, 5, "d MMM"},
        // The chart spans one weigh-in half a day either side.
        {"one weigh-in on a 3M axis", WeightRange::threeMonths, at(12, 17, 21), at(12, 18, 21), 5,
         2, "d MMM"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const WeightAxisTicks ticks = weightAxisTicks(c.range, c.start, c.end, c.maxTicks);
        EXPECT_EQ(ticks.count, c.count);
        EXPECT_EQ(ticks.format, c.format);
        QStringList labels;
        const qint64 span = c.start.msecsTo(c.end);
        // Places the marks evenly from start to end, both included. The division by count - 1
        // needs at least two marks, which the expected counts above all meet.
        for (int i = 0; i < ticks.count; ++i)
            labels.append(c.start.addMSecs(span * i / (ticks.count - 1)).toString(ticks.format));
        // A set drops repeats, so equal sizes mean that all labels differ.
        EXPECT_EQ(QSet<QString>(labels.begin(), labels.end()).size(), labels.size())
            << labels.join(' ').toStdString();
    }
}
