#include "BenchApplication.h"
#include "app/AppServices.h"
#include "app/state/AppDayScreenHost.h"
#include "app/state/AppStore.h"
#include "day/DayKey.h"
#include "day/DayScreens.h"
#include "day/DayStateCache.h"
#include "day/DayStateStore.h"
#include "day/views/ChatHeader.h"
#include "day/views/DayScreensSetup.h"
#include "net/RestMutationSignal.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <sys/resource.h>
#include <tuple>

// A day well over its fat target: the chat header, its fat bar's glow
// pulsing, in a shown window with nothing else happening, then the same
// window hidden. Reports the share of a core the whole process uses while
// idle in each case and the main thread's wake-ups a second. Goal: under 3 %
// of a core while the bar is seen, under 1 % while it is hidden.

namespace {

struct Usage {
    double cpuSeconds = 0; // the whole process, user and system
    long wakeUps = 0;      // the main thread's voluntary context switches
};

Usage usageNow() {
    rusage self{};
    getrusage(RUSAGE_SELF, &self);
    rusage thread{};
    getrusage(RUSAGE_THREAD, &thread);
    auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return {seconds(self.ru_utime) + seconds(self.ru_stime), thread.ru_nvcsw};
}

// Runs the event loop for `ms` and returns the core share and wake-ups a second.
std::pair<double, double> idleFor(int ms) {
    const Usage before = usageNow();
    QElapsedTimer wall;
    wall.start();
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
    const Usage after = usageNow();
    const double seconds = double(wall.nsecsElapsed()) / 1e9;
    return {100 * (after.cpuSeconds - before.cpuSeconds) / seconds,
            double(after.wakeUps - before.wakeUps) / seconds};
}

void BM_OverTargetGlowIdle(benchmark::State& state) {
    ensureBenchApplication();
    QTemporaryDir home;
    useHomeIn(home.path());
    // Signed out, so nothing is fetched.
    AppServices services(QUrl(QStringLiteral("http://127.0.0.1:9")));
    const QString today = DayKey::fromInstant(services.clock().now());
    AppStore app(today);
    DayState day;
    day.date = today;
    day.totals = DayMacros{2150, 120.0, 210.0, 80.0}; // fat 30 g over
    day.targets = DayMacros{2000, 150.0, 250.0, 50.0};
    InMemoryDayStateCache cache;
    cache.upsertDayState(day, today);
    RestMutationSignal mutations;
    DayStateStore dayState(&services.api(), &cache, &mutations);
    dayState.load(today); // the cached copy at once; the fetch fails signed out

    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    ChatHeader* header = makeChatHeader(new AppDayScreenHost(&app, nullptr), &dayState,
                                        services.dayScreens(), &window);
    layout->addWidget(header);
    layout->addStretch();
    window.resize(420, 800);

    constexpr int kIdleMs = 3000;
    double shownCore = 0, shownWakeUps = 0, hiddenCore = 0, hiddenWakeUps = 0;
    for (auto _ : state) {
        window.show();
        QCoreApplication::processEvents();
        if (header->display().bars.size() != 3)
            state.SkipWithError("the day's macro bars are not shown");
        idleFor(500); // settle: the first frames, the glow's image
        std::tie(shownCore, shownWakeUps) = idleFor(kIdleMs);
        window.hide();
        idleFor(200);
        std::tie(hiddenCore, hiddenWakeUps) = idleFor(kIdleMs);
    }
    state.counters["shown_core_pct"] = shownCore;
    state.counters["shown_wakeups_per_s"] = shownWakeUps;
    state.counters["hidden_core_pct"] = hiddenCore;
    state.counters["hidden_wakeups_per_s"] = hiddenWakeUps;
    std::printf("over-target glow, idle: %.1f %% of a core and %.0f wake-ups/s shown "
                "(goal: under 3 %%), %.1f %% and %.0f/s hidden (goal: under 1 %%)\n",
                shownCore, shownWakeUps, hiddenCore, hiddenWakeUps);
    std::fflush(stdout);
}
BENCHMARK(BM_OverTargetGlowIdle)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
