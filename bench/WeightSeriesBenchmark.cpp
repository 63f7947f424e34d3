#include "BenchApplication.h"
#include "app/AppServices.h"
#include "day/DayStateCache.h"
#include "day/DayStateStore.h"
#include "health/HealthScreens.h"
#include "health/WeightHistoryListModel.h"
#include "health/WeightSeries.h"
#include "health/WeightTrendModel.h"
#include "net/RestMutationSignal.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <ctime>

// Five years of daily weigh-ins (3,650) through the daily series for each
// range, against a floor in the same run: an integer parse of each weigh-in's
// time and a stable sort.

namespace {

const QDateTime kNow(QDate(2026, 6, 1), QTime(12, 0), Qt::UTC);

QList<DayState::WeightSample> fiveYears() {
    QList<DayState::WeightSample> samples;
    samples.reserve(3650);
    for (int day = 0; day < 3650; ++day) {
        DayState::WeightSample s;
        s.id = QString::number(day);
        s.weightKg = 80 + (day % 17) * 0.1;
        // Alternate the three forms the backend writes.
        const QDateTime at = kNow.addDays(-day).addSecs(-3600 * (day % 5));
        s.loggedAt = day % 3 == 0   ? at.toString(Qt::ISODateWithMs)
                     : day % 3 == 1 ? at.toString(Qt::ISODate)
                                    : at.date().toString(QStringLiteral("yyyy-MM-dd"));
        samples.append(s);
    }
    return samples;
}

// The value of `count` ASCII digits at `at`, or -1.
int digitsAt(QStringView text, qsizetype at, int count) {
    int value = 0;
    for (int i = 0; i < count; ++i) {
        const char16_t c = text[at + i].unicode();
        if (c < u'0' || c > u'9')
            return -1;
        value = value * 10 + (c - u'0');
    }
    return value;
}

// Days from 1 January 1970 of a proleptic Gregorian date.
qint64 daysFromCivil(int year, int month, int day) {
    year -= month <= 2;
    const int era = (year >= 0 ? year : year - 399) / 400;
    const int yearOfEra = year - era * 400;
    const int dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return qint64(era) * 146097 + dayOfEra - 719468;
}

// The instant of the three forms the backend writes ("yyyy-MM-dd",
// "yyyy-MM-ddTHH:mm:ssZ", "yyyy-MM-ddTHH:mm:ss.zzzZ"), a bare date as UTC
// midnight, in milliseconds; -1 for anything else.
qint64 wireMsecs(QStringView text) {
    if (text.size() < 10 || text[4] != u'-' || text[7] != u'-')
        return -1;
    const int year = digitsAt(text, 0, 4);
    const int month = digitsAt(text, 5, 2);
    const int day = digitsAt(text, 8, 2);
    if (year < 0 || month < 1 || month > 12 || day < 1 || day > 31)
        return -1;
    qint64 msecs = daysFromCivil(year, month, day) * 86'400'000;
    if (text.size() == 10)
        return msecs;
    if (text.size() < 20 || text[10] != u'T' || text.back() != u'Z')
        return -1;
    const int hour = digitsAt(text, 11, 2);
    const int minute = digitsAt(text, 14, 2);
    const int second = digitsAt(text, 17, 2);
    if (hour < 0 || minute < 0 || second < 0)
        return -1;
    msecs += qint64((hour * 60 + minute) * 60 + second) * 1000;
    if (text.size() == 24 && text[19] == u'.') {
        const int millis = digitsAt(text, 20, 3);
        if (millis < 0)
            return -1;
        msecs += millis;
    }
    return msecs;
}

// The floor: each weigh-in's time read once by an integer parse of the wire
// forms (no QDateTime, no zone), then a stable sort by it: the least any
// series over the same weigh-ins has to do, without the series' own work
// (local days, lowest per day, the moving average).
std::vector<std::pair<qint64, double>> parseAndSort(const QList<DayState::WeightSample>& samples) {
    std::vector<std::pair<qint64, double>> timed;
    timed.reserve(size_t(samples.size()));
    for (const auto& sample : samples) {
        const qint64 at = wireMsecs(sample.loggedAt);
        if (at >= 0)
            timed.emplace_back(at, sample.weightKg);
    }
    std::stable_sort(timed.begin(), timed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    return timed;
}

// The main thread's CPU time, in nanoseconds: on a shared machine the time
// the thread was made to wait is no part of either side.
qint64 threadCpuNs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// Each range's series and the floor, timed side by side in one run by the
// thread's CPU time; prints each against the floor. Goal: every series within
// 3 times the floor.
void BM_WeightSeries(benchmark::State& state) {
    const QList<DayState::WeightSample> samples = fiveYears();
    const QList<WeightRange> ranges = allWeightRanges();
    QList<qint64> seriesNs(ranges.size(), 0);
    qint64 floorNs = 0;
    for (auto _ : state) {
        for (qsizetype r = 0; r < ranges.size(); ++r) {
            const qint64 start = threadCpuNs();
            auto points = weightSeries(samples, weightRangeDays(ranges[r]), kNow);
            seriesNs[r] += threadCpuNs() - start;
            benchmark::DoNotOptimize(points);
        }
        const qint64 start = threadCpuNs();
        auto timed = parseAndSort(samples);
        floorNs += threadCpuNs() - start;
        benchmark::DoNotOptimize(timed);
    }
    const double n = double(std::max<qint64>(1, state.iterations()));
    const double floorUs = floorNs / n / 1000;
    state.counters["floor_us"] = floorUs;
    for (qsizetype r = 0; r < ranges.size(); ++r) {
        const double us = seriesNs[r] / n / 1000;
        const std::string name = weightRangeRawValue(ranges[r]).toStdString();
        state.counters[name + "_us"] = us;
        state.counters[name + "_per_floor"] = floorUs > 0 ? us / floorUs : 0;
        std::printf("weight series, %s: %.0f us against a parse-and-sort floor of %.0f us "
                    "(%.2f times; goal: at most 3)\n",
                    name.c_str(), us, floorUs, floorUs > 0 ? us / floorUs : 0);
    }
    std::fflush(stdout);
}
BENCHMARK(BM_WeightSeries)->Unit(benchmark::kMicrosecond);

// The history under the trend jumps 900 days back from its 30-day window (a
// tap on an old chart point): the list grows to 931 days and opens the day.
// Reports the rows and how many times the list was reset (it moves row by
// row, so none), and the main-thread time of the jump.
void BM_WeightHistoryJump900Days(benchmark::State& state) {
    ensureBenchApplication();
    QTemporaryDir home;
    useHomeIn(home.path());
    // Signed out, so the day's fetch ends at once without a request.
    AppServices services(QUrl(QStringLiteral("http://127.0.0.1:9")));
    InMemoryDayStateCache cache;
    RestMutationSignal mutations;
    DayStateStore store(&services.api(), &cache, &mutations);
    const QDate target = QDate::currentDate().addDays(-900);

    qint64 resets = 0;
    qint64 rows = 0;
    for (auto _ : state) {
        std::unique_ptr<WeightTrendModel> trend(services.health().makeWeightTrend(&store, nullptr));
        WeightHistoryListModel* list = trend->list();
        QObject::connect(list, &QAbstractItemModel::modelReset, [&resets] { ++resets; });
        QElapsedTimer timer;
        timer.start();
        list->focus(target);
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        rows = list->rowCount();
        QCoreApplication::processEvents();
    }
    state.counters["rows"] = double(rows);
    state.counters["rows_reset"] = double(resets);
}
BENCHMARK(BM_WeightHistoryJump900Days)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(20);

} // namespace
