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

// Five years of daily weigh-ins (3,650) through the daily series for each
// range, against a floor in the same run: reading each weigh-in's time once
// and a stable sort.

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

// The floor: each weigh-in's time parsed once with Qt's own ISO 8601 reader
// (a bare date as midnight UTC), then a stable sort by it: the same parse
// and sort, without the series' own work (local days, lowest per day, the
// moving average).
std::vector<std::pair<qint64, double>> parseAndSort(const QList<DayState::WeightSample>& samples) {
    std::vector<std::pair<qint64, double>> timed;
    timed.reserve(size_t(samples.size()));
    for (const auto& sample : samples) {
        QDateTime at = QDateTime::fromString(sample.loggedAt, Qt::ISODateWithMs);
        if (!at.isValid())
            at = QDateTime(QDate::fromString(sample.loggedAt, Qt::ISODate), QTime(0, 0), Qt::UTC);
        if (at.isValid())
            timed.emplace_back(at.toMSecsSinceEpoch(), sample.weightKg);
    }
    std::stable_sort(timed.begin(), timed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    return timed;
}

// Each range's series and the floor, timed side by side in one run; prints
// each against the floor. Goal: every series within 1.5 times the floor.
void BM_WeightSeries(benchmark::State& state) {
    const QList<DayState::WeightSample> samples = fiveYears();
    const QList<WeightRange> ranges = allWeightRanges();
    QList<qint64> seriesNs(ranges.size(), 0);
    qint64 floorNs = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        for (qsizetype r = 0; r < ranges.size(); ++r) {
            timer.start();
            auto points = weightSeries(samples, weightRangeDays(ranges[r]), kNow);
            seriesNs[r] += timer.nsecsElapsed();
            benchmark::DoNotOptimize(points);
        }
        timer.start();
        auto timed = parseAndSort(samples);
        floorNs += timer.nsecsElapsed();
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
                    "(%.2f times; goal: at most 1.5)\n",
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
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + "/data").toUtf8());
    qputenv("XDG_CACHE_HOME", (home.path() + "/cache").toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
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
