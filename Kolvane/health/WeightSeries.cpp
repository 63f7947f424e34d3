#include "health/WeightSeries.h"

#include "day/DayKey.h"
#include "day/LocalDay.h"

#include <QRandomGenerator>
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

constexpr qint64 kMsecsPerDay = 86'400'000;
constexpr qint64 kEpochJulianDay = 2'440'588; // 1 January 1970

// A date as QDate takes it (proleptic Gregorian, no year 0), checked and
// counted without building one.
struct CivilDate {
    int year = 0;
    int month = 0;
    int day = 0;

    bool isValid() const {
        static constexpr int lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
        if (year < 1 || month < 1 || month > 12 || day < 1)
            return false;
        const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
        return day <= lengths[month - 1] + (month == 2 && leap ? 1 : 0);
    }
    // For years from 1 on.
    qint64 julianDay() const {
        const int y = month <= 2 ? year - 1 : year;
        const int era = y / 400;
        const int yearOfEra = y - era * 400;
        const int dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
        const int dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
        return qint64(era) * 146097 + dayOfEra - 719468 + kEpochJulianDay;
    }
};

// The fields of a strict date-time, read without building a QDateTime.
struct StrictInstant {
    CivilDate date;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millis = 0;
    int offsetSeconds = 0;

    qint64 msecsSinceEpoch() const {
        return (date.julianDay() - kEpochJulianDay) * kMsecsPerDay +
               ((hour * 60 + minute) * 60 + second) * 1000 + millis - qint64(offsetSeconds) * 1000;
    }
};

// "yyyy-MM-ddTHH:mm:ss[.f+](Z|±hh:mm)", checked character by character:
// Qt's own ISO reader also takes a blank for the T and a missing zone.
std::optional<StrictInstant> readInternetDateTime(QStringView text) {
    if (text.size() < 20)
        return std::nullopt;
    if (text[4] != u'-' || text[7] != u'-' || text[10] != u'T' || text[13] != u':' ||
        text[16] != u':')
        return std::nullopt;
    StrictInstant instant;
    instant.date = {digits(text, 0, 4), digits(text, 5, 2), digits(text, 8, 2)};
    instant.hour = digits(text, 11, 2);
    instant.minute = digits(text, 14, 2);
    instant.second = digits(text, 17, 2);
    if (!instant.date.isValid() || instant.hour < 0 || instant.hour > 23 || instant.minute < 0 ||
        instant.minute > 59 || instant.second < 0 || instant.second > 59)
        return std::nullopt;
    qsizetype at = 19;
    if (text[at] == u'.') {
        ++at;
        const qsizetype start = at;
        while (at < text.size() && text[at] >= u'0' && text[at] <= u'9') {
            if (at - start < 3)
                instant.millis = instant.millis * 10 + (text[at].unicode() - u'0');
            ++at;
        }
        if (at == start)
            return std::nullopt;
        for (qsizetype n = at - start; n < 3; ++n)
            instant.millis *= 10;
    }
    if (at >= text.size())
        return std::nullopt;
    if (text[at] == u'Z') {
        ++at;
    } else if (text[at] == u'+' || text[at] == u'-') {
        if (text.size() - at != 6 || text[at + 3] != u':')
            return std::nullopt;
        const int oh = digits(text, at + 1, 2);
        const int om = digits(text, at + 4, 2);
        if (oh < 0 || om < 0 || oh > 23 || om > 59)
            return std::nullopt;
        instant.offsetSeconds = (oh * 60 + om) * 60 * (text[at] == u'-' ? -1 : 1);
        at += 6;
    } else {
        return std::nullopt;
    }
    if (at != text.size())
        return std::nullopt;
    return instant;
}

std::optional<QDateTime> parseInternetDateTime(QStringView text) {
    const auto instant = readInternetDateTime(text);
    if (!instant)
        return std::nullopt;
    QDateTime result(QDate(instant->date.year, instant->date.month, instant->date.day),
                     QTime(instant->hour, instant->minute, instant->second, instant->millis),
                     Qt::UTC);
    result = result.addSecs(-instant->offsetSeconds);
    return result;
}

// "yyyy-MM-dd" exactly, as a day key reads; other lengths are left to the
// day key's own reader.
std::optional<CivilDate> readBareDate(QStringView text) {
    if (text.size() != 10 || text[4] != u'-' || text[7] != u'-')
        return std::nullopt;
    const CivilDate date{digits(text, 0, 4), digits(text, 5, 2), digits(text, 8, 2)};
    if (!date.isValid())
        return std::nullopt;
    return date;
}

// A new random (version 4) id: from the process's seeded generator, as a
// series builds dozens at a time and the system's source costs a call into
// the kernel for each.
QUuid newPointId() {
    quint32 words[4];
    QRandomGenerator::global()->fillRange(words);
    QUuid id(words[0], quint16(words[1] >> 16), quint16(words[1]), uchar(words[2] >> 24),
             uchar(words[2] >> 16), uchar(words[2] >> 8), uchar(words[2]), uchar(words[3] >> 24),
             uchar(words[3] >> 16), uchar(words[3] >> 8), uchar(words[3]));
    id.data3 = quint16((id.data3 & 0x0FFF) | 0x4000); // version 4
    id.data4[0] = uchar((id.data4[0] & 0x3F) | 0x80); // the RFC 4122 variant
    return id;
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
    // No zone is a day or more away from UTC, so an instant two days before
    // the cutoff's midnight in UTC lies before the cutoff's local day: it is
    // passed over without asking the zone. Only the window's weigh-ins are
    // turned into local days. Days are kept as Julian day numbers.
    const qint64 cutoffDay = cutoff.toJulianDay();
    const qint64 surelyBefore = (cutoffDay - kEpochJulianDay - 2) * kMsecsPerDay;
    std::map<qint64, double> lowest;
    for (const DayState::WeightSample& sample : samples) {
        qint64 day = 0;
        if (const auto instant = readInternetDateTime(sample.loggedAt)) {
            const qint64 msecs = instant->msecsSinceEpoch();
            if (msecs < surelyBefore)
                continue;
            day = LocalDay::dateOf(QDateTime::fromMSecsSinceEpoch(msecs, Qt::UTC)).toJulianDay();
        } else if (const auto date = readBareDate(sample.loggedAt)) {
            // A day key reads as its local midnight, which lies on that day
            // or, when the zone skips the day, on the next: days well before
            // the cutoff need no zone either.
            day = date->julianDay();
            if (day < cutoffDay - 2)
                continue;
            day = LocalDay::dateOf(LocalDay::startOf(QDate::fromJulianDay(day))).toJulianDay();
        } else if (const auto logged = parseWeightDate(sample.loggedAt)) {
            day = LocalDay::dateOf(*logged).toJulianDay();
        } else {
            continue;
        }
        if (day < cutoffDay)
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
        points.append({newPointId(), LocalDay::startOf(QDate::fromJulianDay(day)), kg, trend[i]});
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
