#include "BenchApplication.h"
#include "app/AppServices.h"
#include "day/DayKey.h"
#include "day/DayScreens.h"
#include "day/DayState.h"
#include "day/DayStateCache.h"
#include "day/DayStateStore.h"
#include "day/views/SlotQueueView.h"
#include "net/JsonReader.h"
#include "net/RestMutationSignal.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// The day store's cache, in memory: the benchmark changes the day by loading
// another copy of it.
class MemoryDayCache final : public DayStateCache {
public:
    std::optional<DayState> dayState(const QString& dayKey) override {
        return m_days.value(dayKey);
    }
    void upsertDayState(const DayState& state, const QString& dayKey) override {
        m_days.insert(dayKey, state);
    }
    void absorbPlanFoods(const DayState&, const QString&) override {}

private:
    QHash<QString, DayState> m_days;
};

// Twelve meal slots, the first three eaten, each with one planned entry of
// `grams` (the last one's amount is `lastGrams`).
DayState twelveSlotDay(const QString& date, double lastGrams) {
    QJsonArray slotArray;
    QJsonArray entries;
    for (int i = 0; i < 12; ++i) {
        const QString meal = QStringLiteral("meal%1").arg(i);
        slotArray.append(QJsonObject{{"slotId", QStringLiteral("s%1").arg(i)},
                                     {"slotType", "meal"},
                                     {"name", QStringLiteral("Meal %1").arg(i)},
                                     {"state", i < 3 ? "done" : "upcoming"},
                                     {"mealType", meal}});
        entries.append(QJsonObject{{"id", QStringLiteral("e%1").arg(i)},
                                   {"mealType", meal},
                                   {"amountG", i == 11 ? lastGrams : 150.0},
                                   {"verified", i < 3},
                                   {"food", QJsonObject{{"name", "Oats"},
                                                        {"kcalPer100g", 380},
                                                        {"proteinG", 13},
                                                        {"carbsG", 66},
                                                        {"fatG", 7}}}});
    }
    const QJsonObject json{{"date", date},
                           {"streak", QJsonObject{{"current", 0}, {"longest", 0}}},
                           {"slots", slotArray},
                           {"plan", QJsonObject{{"entries", entries},
                                                {"mealBreakdown", QJsonArray{}},
                                                {"totals", QJsonObject{}}}}};
    return DayState::fromJson(JsonReader(json));
}

// A day change on a 12-slot day shown as the slot queue: the amount planned
// for one later meal changes, so one row shows another figure. Reports how
// many of the 12 rows were built again per change (the queue rebuilds only
// the rows whose data changed) and the main-thread time of the change.
void BM_DayChangeOnTwelveSlotDay(benchmark::State& state) {
    ensureBenchApplication();
    QTemporaryDir home;
    useHomeIn(home.path());
    AppServices services(QUrl(QStringLiteral("http://127.0.0.1:9")));
    MemoryDayCache cache;
    RestMutationSignal mutations;
    DayStateStore store(&services.api(), &cache, &mutations);
    const QString today = DayKey::fromInstant(services.clock().now());
    cache.upsertDayState(twelveSlotDay(today, 100), today);
    store.load(today);
    const DayScreens& screens = services.dayScreens();
    auto model = screens.slotQueue(&store, today, {});
    model->setSlots(store.state()->slots_.value_or(QList<DaySlotInstance>()));
    SlotQueueView view(std::move(model), nullptr);
    view.resize(420, 1600);
    view.show();
    QCoreApplication::processEvents();

    qint64 changes = 0;
    qint64 rebuilt = 0;
    double lastGrams = 100;
    for (auto _ : state) {
        lastGrams += 10;
        cache.upsertDayState(twelveSlotDay(today, lastGrams), today);
        const int before = view.rowsBuilt();
        QElapsedTimer timer;
        timer.start();
        store.load(today);
        QCoreApplication::processEvents();
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        rebuilt += view.rowsBuilt() - before;
        ++changes;
    }
    state.counters["rows"] = double(view.queue().rows.size());
    state.counters["rows_rebuilt_per_change"] = changes ? double(rebuilt) / double(changes) : 0;
}
BENCHMARK(BM_DayChangeOnTwelveSlotDay)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(50);

} // namespace
