#include "health/WeightSeries.h"

#include "day/DayKey.h"
#include "day/LocalDay.h"

#include <QSet>
#include <QTimeZone>

#include <algorithm>
#include <map>
#include <numeric>

namespace {

// The value of `count` ASCII digits at `at`, or -1 when one is not a digit.
int digits(QStringView text, qsizetype at, int count) {
    int value = 0;
    for (int i = 0; i < count; ++i) {
        const char16_t c = text[at + i].unicode();
        if (c < u'0' || c > u'9')
            return -1;
        value = value * 10 + (c - u'0');
    }
    return value;
}

// "yyyy-MM-ddTHH:mm:ss[.f+](Z|±hh:mm)", checked character by character:
// Qt's own ISO reader also takes a blank for the T and a missing zone.
std::optional<QDateTime> parseInternetDateTime(QStringView text) {
    if (text.size() < 20)
        return std::nullopt;
    if (text[4] != u'-' || text[7] != u'-' || text[10] != u'T' || text[13] != u':' ||
        text[16] != u':')
        return std::nullopt;
    const int year = digits(text, 0, 4);
    const int month = digits(text, 5, 2);
    const int day = digits(text, 8, 2);
    const int hour = digits(text, 11, 2);
    const int minute = digits(text, 14, 2);
    const int second = digits(text, 17, 2);
    if (year < 0 || month < 0 || day < 0 || hour < 0 || minute < 0 || second < 0)
        return std::nullopt;
    qsizetype at = 19;
    int millis = 0;
    if (text[at] == u'.') {
        ++at;
        const qsizetype start = at;
        while (at < text.size() && text[at] >= u'0' && text[at] <= u'9') {
            if (at - start < 3)
                millis = millis * 10 + (text[at].unicode() - u'0');
            ++at;
        }
        if (at == start)
            return std::nullopt;
        for (qsizetype n = at - start; n < 3; ++n)
            millis *= 10;
    }
    if (at >= text.size())
        return std::nullopt;
    int offsetSeconds = 0;
    if (text[at] == u'Z') {
        ++at;
    } else if (text[at] == u'+' || text[at] == u'-') {
        if (text.size() - at != 6 || text[at + 3] != u':')
            return std::nullopt;
        const int oh = digits(text, at + 1, 2);
        const int om = digits(text, at + 4, 2);
        if (oh < 0 || om < 0 || oh > 23 || om > 59)
            return std::nullopt;
        offsetSeconds = (oh * 60 + om) * 60 * (text[at] == u'-' ? -1 : 1);
        at += 6;
    } else {
        return std::nullopt;
    }
    if (at != text.size())
        return std::nullopt;
    const QDate date(year, month, day);
    const QTime time(hour, minute, second, millis);
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    QDateTime result(date, time, Qt::UTC);
    result = result.addSecs(-offsetSeconds);
    return result;
}

} // namespace

QList<WeightRange> allWeightRanges() {
    return {WeightRange::week, WeightRange::month, WeightRange::threeMonths};
}

int weightRangeDays(WeightRange range) {
    switch (range) {
    case WeightRange::week:
        return 7;
    case WeightRange::month:
        return 30;
    case WeightRange::threeMonths:
        return 90;
    }
    return 30;
}

QString weightRangeRawValue(WeightRange range) {
    switch (range) {
    case WeightRange::week:
        return QStringLiteral("week");
    case WeightRange::month:
        return QStringLiteral("month");
    case WeightRange::threeMonths:
        return QStringLiteral("threeMonths");
    }
    return {};
}

std::optional<WeightRange> weightRangeFromRawValue(const QString& raw) {
    for (WeightRange range : allWeightRanges())
        if (weightRangeRawValue(range) == raw)
            return range;
    return std::nullopt;
}

std::optional<QDateTime> parseWeightDate(const QString& text) {
    if (auto instant = parseInternetDateTime(text))
        return instant;
    if (auto date = DayKey::toDate(text))
        return LocalDay::startOf(*date);
    return std::nullopt;
}

QDateTime weightDistantPast() {
    static const QDateTime past(QDate(1, 1, 1), QTime(0, 0), Qt::UTC);
    return past;
}

QDateTime weightSampleTime(const DayState::WeightSample& sample) {
    if (sample.createdAt)
        if (auto created = parseWeightDate(*sample.createdAt))
            return *created;
    if (auto logged = parseWeightDate(sample.loggedAt))
        return *logged;
    return weightDistantPast();
}

std::optional<DayState::WeightSample>
latestWeightSample(const QList<DayState::WeightSample>& samples) {
    if (samples.isEmpty())
        return std::nullopt;
    qsizetype best = 0;
    QDateTime bestTime = weightSampleTime(samples.front());
    for (qsizetype i = 1; i < samples.size(); ++i) {
        const QDateTime time = weightSampleTime(samples[i]);
        if (time > bestTime) {
            best = i;
            bestTime = time;
        }
    }
    return samples[best];
}

QMap<QString, QList<DayState::WeightSample>>
weightSamplesByDay(const QList<DayState::WeightSample>& samples) {
    // Group indices first, so that each effective time is read once.
    QMap<QString, QList<qsizetype>> groups;
    for (qsizetype i = 0; i < samples.size(); ++i) {
        const auto logged = parseWeightDate(samples[i].loggedAt);
        if (!logged)
            continue;
        groups[DayKey::fromInstant(*logged)].append(i);
    }
    QMap<QString, QList<DayState::WeightSample>> result;
    for (auto it = groups.cbegin(); it != groups.cend(); ++it) {
        QList<std::pair<qint64, qsizetype>> timed;
        timed.reserve(it.value().size());
        for (qsizetype index : it.value())
            timed.append({weightSampleTime(samples[index]).toMSecsSinceEpoch(), index});
        std::stable_sort(timed.begin(), timed.end(),
                         [](const auto& a, const auto& b) { return a.first > b.first; });
        QList<DayState::WeightSample>& group = result[it.key()];
        group.reserve(timed.size());
        for (const auto& entry : timed)
            group.append(samples[entry.second]);
    }
    return result;
}

QList<WeightPoint> weightSeries(const QList<DayState::WeightSample>& samples, int days,
                                const QDateTime& now) {
    if (samples.isEmpty())
        return {};
    const QDate cutoff = LocalDay::dateOf(now).addDays(-days);
    if (!cutoff.isValid())
        return {};
    std::map<QDate, double> lowest;
    for (const DayState::WeightSample& sample : samples) {
        const auto logged = parseWeightDate(sample.loggedAt);
        if (!logged)
            continue;
        const QDate day = LocalDay::dateOf(*logged);
        if (day < cutoff)
            continue;
        auto [it, inserted] = lowest.try_emplace(day, sample.weightKg);
        if (!inserted && sample.weightKg < it->second)
            it->second = sample.weightKg;
    }
    QList<double> weights;
    weights.reserve(qsizetype(lowest.size()));
    for (const auto& [day, kg] : lowest)
        weights.append(kg);
    const QList<double> trend = exponentialMovingAverage(weights, 0.1);
    QList<WeightPoint> points;
    points.reserve(weights.size());
    qsizetype i = 0;
    for (const auto& [day, kg] : lowest) {
        points.append({QUuid::createUuid(), LocalDay::startOf(day), kg, trend[i]});
        ++i;
    }
    return points;
}

QList<double> exponentialMovingAverage(const QList<double>& values, double alpha) {
    QList<double> result;
    if (values.isEmpty())
        return result;
    result.reserve(values.size());
    double s = values.front();
    for (double v : values) {
        // Two products and a sum, kept apart so the compiler cannot fuse them.
        volatile double kept = (1.0 - alpha) * s;
        s = kept + alpha * v;
        result.append(s);
    }
    return result;
}

std::pair<double, double> weightYDomain(const QList<WeightPoint>& points) {
    if (points.isEmpty())
        return {0, 1};
    double low = points.front().scaleKg;
    double high = low;
    for (const WeightPoint& point : points) {
        low = std::min({low, point.scaleKg, point.trendKg});
        high = std::max({high, point.scaleKg, point.trendKg});
    }
    return {low - 1.0, high + 1.0};
}

QString weightAxisLabelFormat(WeightRange range) {
    switch (range) {
    case WeightRange::week: {
        // QDateTimeAxis takes a pattern, and a pattern has no narrow weekday:
        // the short name stands in.
        return QStringLiteral("ddd");
    }
    case WeightRange::month:
        return QStringLiteral("d");
    case WeightRange::threeMonths:
        return QStringLiteral("MMM");
    }
    return QStringLiteral("d");
}

namespace {

// Whether the labels QDateTimeAxis draws for `count` evenly spaced marks
// over the span, in local time, all differ.
bool distinctLabels(const QDateTime& start, const QDateTime& end, int count,
                    const QString& format) {
    const qint64 from = start.toMSecsSinceEpoch();
    const qint64 span = end.toMSecsSinceEpoch() - from;
    QSet<QString> seen;
    for (int i = 0; i < count; ++i) {
        const qint64 at = from + span * i / (count - 1);
        const QString label = QDateTime::fromMSecsSinceEpoch(at).toLocalTime().toString(format);
        if (seen.contains(label))
            return false;
        seen.insert(label);
    }
    return true;
}

} // namespace

WeightAxisTicks weightAxisTicks(WeightRange range, const QDateTime& start, const QDateTime& end,
                                int maxTicks) {
    // A span the range's own labels cannot tell apart (a whole week from
    // Thursday to Thursday, two weeks of one month) adds the date.
    const QString finer =
        range == WeightRange::week ? QStringLiteral("ddd d") : QStringLiteral("d MMM");
    for (const QString& format : {weightAxisLabelFormat(range), finer}) {
        for (int count = std::max(maxTicks, 2); count >= 2; --count) {
            if (distinctLabels(start, end, count, format))
                return {count, format};
        }
    }
    return {2, finer};
}

std::optional<qsizetype> nearestWeightPoint(const QList<WeightPoint>& points, const QDateTime& at) {
    if (points.isEmpty())
        return std::nullopt;
    qsizetype best = 0;
    qint64 bestDistance = std::abs(points.front().date.msecsTo(at));
    for (qsizetype i = 1; i < points.size(); ++i) {
        const qint64 distance = std::abs(points[i].date.msecsTo(at));
        if (distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    return best;
}
