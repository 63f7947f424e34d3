/*
 * Times one step of typing in the manual-add search and sets it against a bare substring scan of
 * the same texts. A temporary store is filled with generated foods, and a model and its result
 * list are built on it. One loop then times four things in turn on the same query: the sheet, the
 * scan, the food search alone and the row list alone. The times add up over the iterations and
 * become counters at the end; the last two are reported beside the ratio and stay out of it.
 */
#include "BenchApplication.h"
#include "cache/LocalCache.h"
#include "cache/LocalFoodCache.h"
#include "day/DelayScheduler.h"
#include "food/ManualAddSheetModel.h"
#include "food/views/ManualAddResultList.h"
#include "platform/Clock.h"
#include "platform/UserDefaults.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

const QStringList kWords = {
    QStringLiteral("Rolled"),  QStringLiteral("Oat"),     QStringLiteral("Greek"),
    QStringLiteral("Yoghurt"), QStringLiteral("Chicken"), QStringLiteral("Brown"),
    QStringLiteral("Rice"),    QStringLiteral("Crème"),   QStringLiteral("Brûlée"),
    QStringLiteral("Banana"),  QStringLiteral("Almond"),  QStringLiteral("Butter"),
    QStringLiteral("Whole"),   QStringLiteral("Wheat"),   QStringLiteral("Bread"),
    QStringLiteral("Smoked"),  QStringLiteral("Salmon"),  QStringLiteral("Spinach")};

// One keystroke of the manual-add sheet over 200 remembered foods and 5,000
// learned aliases: the query changes, the sheet filters the foods (names and
// aliases), derives both row lists and brings the result list's rows in line,
// reusing the rows that stay. In the same iteration, the baseline: a plain
// `contains` over the same names and alias keys, folded in advance. The
// "ratio" counter is the sheet's time over the baseline's (target: at most 3).
void BM_ManualAddKeystroke(benchmark::State& state) {
    ensureBenchApplication();
    // Declared before the stores that keep files in it, so that it is destroyed, and the folder
    // removed, after them.
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath(QStringLiteral("UserDefaults.cbor")));
    ManualClock clock;
    LocalCache cache(dir.filePath(QStringLiteral("LocalCache.store")), &defaults, clock);
    LocalFoodCache foods(&cache, nullptr);
    QList<RecentFood> recent;
    for (int i = 0; i < 200; ++i) {
        // Two words and the number, which keeps the names different: 0 gives "Rolled Yoghurt 0"
        // and 1 gives "Oat Almond 1".
        const QString name =
            QStringLiteral("%1 %2 %3")
                .arg(kWords[i % kWords.size()], kWords[(i * 7 + 3) % kWords.size()])
                .arg(i);
        QStringList aliases;
        for (int a = 0; a < 25; ++a)
            aliases.append(QStringLiteral("alias %1 %2 %3")
                               .arg(kWords[(i + a) % kWords.size()])
                               .arg(i)
                               .arg(a));
        // The day runs from 01 to 28 with a leading zero, so it exists in February: food 30 gets 1
        // + 30 % 28 = 3, "2026-02-03".
        recent.append({QStringLiteral("food-%1").arg(i), name, 100, 10, 10, 5,
                       QStringLiteral("2026-02-%1").arg(1 + i % 28, 2, 10, QLatin1Char('0')),
                       aliases});
    }
    foods.mergeRecentFoods(recent);

    ManualScheduler scheduler(clock);
    ManualAddSheetModel model({nullptr, &foods, &scheduler}, QStringLiteral("2026-03-02"),
                              QStringLiteral("lunch"), {});
    ManualAddResultList list(&model);

    // The baseline's inputs, folded once.
    QStringList foldedNames;
    for (const CachedFood& food : foods.foods())
        foldedNames.append(LocalFoodCache::normalizedKey(food.name));
    const QStringList aliasKeys = foods.aliases().keys();

    // Typing forward, then deleting one letter. Each query differs from the one before, also when
    // the cycle starts over, so no step sets the query that is already there.
    const QStringList keystrokes = {QStringLiteral("oa"), QStringLiteral("oat"),
                                    QStringLiteral("oatm"), QStringLiteral("oat")};
    double sheetNs = 0;
    double baselineNs = 0;
    double searchNs = 0;
    double listNs = 0;
    qint64 matches = 0;
    int step = 0;
    QElapsedTimer timer;
    for (auto _ : state) {
        const QString query = keystrokes[step++ % keystrokes.size()];
        timer.start();
        model.setQuery(query);
        benchmark::DoNotOptimize(list.sectionTitles());
        sheetNs += double(timer.nsecsElapsed());

        // The query's own folding is timed as part of the baseline.
        timer.start();
        const QString key = LocalFoodCache::normalizedKey(query);
        qint64 found = 0;
        for (const QString& name : foldedNames)
            found += name.contains(key);
        for (const QString& alias : aliasKeys)
            found += alias.contains(key);
        benchmark::DoNotOptimize(found);
        baselineNs += double(timer.nsecsElapsed());
        matches += found;
        timer.start();
        benchmark::DoNotOptimize(foods.search(query));
        searchNs += double(timer.nsecsElapsed());
        timer.start();
        benchmark::DoNotOptimize(model.resultList());
        listNs += double(timer.nsecsElapsed());
    }
    state.counters["search_us"] =
        benchmark::Counter(searchNs / 1e3, benchmark::Counter::kAvgIterations);
    state.counters["list_us"] =
        benchmark::Counter(listNs / 1e3, benchmark::Counter::kAvgIterations);
    state.counters["sheet_us"] =
        benchmark::Counter(sheetNs / 1e3, benchmark::Counter::kAvgIterations);
    state.counters["baseline_us"] =
        benchmark::Counter(baselineNs / 1e3, benchmark::Counter::kAvgIterations);
    // A ratio of totals, in which the iteration count cancels out: 900 µs against 300 µs gives 3.
    state.counters["ratio"] = baselineNs > 0 ? sheetNs / baselineNs : 0;
    state.counters["aliases"] = double(aliasKeys.size());
    benchmark::DoNotOptimize(matches);
}

} // namespace

// The time the library itself prints covers the whole loop body, baseline and separate
// measurements included, so a keystroke's cost is read from sheet_us.
BENCHMARK(BM_ManualAddKeystroke)->Unit(benchmark::kMicrosecond);
