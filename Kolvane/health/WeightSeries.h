#pragma once

#include "day/DayState.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <QUuid>

#include <optional>

// The weight screens' shared data and pure computations: the ranges of the
// trend, one day of the chart, and the reading, ordering and grouping of
// weigh-ins. Nothing here is stored or fetched; "now" is always handed in.

enum class WeightRange {
    week,
    month,
    threeMonths,
};

// Every range, in display order.
QList<WeightRange> allWeightRanges();
// The window length in days: 7, 30, 90.
int weightRangeDays(WeightRange range);
QString weightRangeRawValue(WeightRange range);
// Exactly "week", "month" or "threeMonths"; anything else gives none.
std::optional<WeightRange> weightRangeFromRawValue(const QString& raw);

// One local day of the series.
struct WeightPoint {
    QUuid id;       // new on every build of a series
    QDateTime date; // local midnight of the day
    double scaleKg = 0;
    double trendKg = 0;
};

// The instant a weigh-in's time string names: an ISO 8601 date-time with the
// letter T and a zone ("Z" or "+hh:mm"), with or without fractional seconds,
// or a day key, read as local midnight. Anything looser (no zone, a blank
// for the T) gives none.
std::optional<QDateTime> parseWeightDate(const QString& text);

// `createdAt` when it reads, else `loggedAt`, else the distant past.
QDateTime weightSampleTime(const DayState::WeightSample& sample);
// The earliest representable instant, which unreadable times count as.
QDateTime weightDistantPast();

// The weigh-in with the latest effective time; the first of equals wins.
std::optional<DayState::WeightSample>
latestWeightSample(const QList<DayState::WeightSample>& samples);

// The weigh-ins by the day key of their `loggedAt`'s local day, each group
// newest first (stable). Weigh-ins whose `loggedAt` does not read are left out.
QMap<QString, QList<DayState::WeightSample>>
weightSamplesByDay(const QList<DayState::WeightSample>& samples);

// The lowest weight of each local day from `days` calendar days before
// `now`'s day onwards (days after today included), oldest first, with an
// exponential trend (alpha 0.1) that starts afresh at the window's first day.
QList<WeightPoint> weightSeries(const QList<DayState::WeightSample>& samples, int days,
                                const QDateTime& now);

// s starts at the first value; each value v, the first included, gives
// s = (1 - alpha) * s + alpha * v.
QList<double> exponentialMovingAverage(const QList<double>& values, double alpha);

// The chart's y extent: every scale and trend value with 1 kg either side;
// 0 to 1 without points.
std::pair<double, double> weightYDomain(const QList<WeightPoint>& points);
// The x label format of a range: narrow weekday, day of month, short month.
QString weightAxisLabelFormat(WeightRange range);
// The x axis's evenly spaced marks for a span: as many as fit in
// `maxTicks` (at least two) whose labels, in local time, all differ, so
// that a three-month axis never reads "Nov Nov". A span whose marks the
// range's format cannot tell apart (one weigh-in on a 3M axis, a week from
// Thursday to Thursday) shows the date as well.
struct WeightAxisTicks {
    int count = 2;
    QString format;
};
WeightAxisTicks weightAxisTicks(WeightRange range, const QDateTime& start, const QDateTime& end,
                                int maxTicks);
// The index of the point whose day is nearest to `at`; the earlier of two
// equally near. None without points.
std::optional<qsizetype> nearestWeightPoint(const QList<WeightPoint>& points, const QDateTime& at);
