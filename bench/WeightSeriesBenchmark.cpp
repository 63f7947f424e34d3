#include "health/WeightSeries.h"

#include <QDateTime>

#include <benchmark/benchmark.h>

#include <algorithm>

// Five years of daily weigh-ins (3,650) through the daily series for each
// range, against a floor in the same run: reading each weigh-in's time once
// and a stable sort. The series is one read per weigh-in per build.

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

void BM_WeightSeries(benchmark::State& state) {
    const QList<DayState::WeightSample> samples = fiveYears();
    const WeightRange range = allWeightRanges()[state.range(0)];
    for (auto _ : state) {
        auto points = weightSeries(samples, weightRangeDays(range), kNow);
        benchmark::DoNotOptimize(points);
    }
    state.SetLabel(weightRangeRawValue(range).toStdString());
}
BENCHMARK(BM_WeightSeries)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

// The floor: each time read once, then a stable sort by it.
void BM_WeightSeriesFloor(benchmark::State& state) {
    const QList<DayState::WeightSample> samples = fiveYears();
    for (auto _ : state) {
        std::vector<std::pair<qint64, double>> timed;
        timed.reserve(size_t(samples.size()));
        for (const auto& sample : samples)
            if (const auto at = parseWeightDate(sample.loggedAt))
                timed.emplace_back(at->toMSecsSinceEpoch(), sample.weightKg);
        std::stable_sort(timed.begin(), timed.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        benchmark::DoNotOptimize(timed);
    }
}
BENCHMARK(BM_WeightSeriesFloor)->Unit(benchmark::kMicrosecond);

} // namespace
