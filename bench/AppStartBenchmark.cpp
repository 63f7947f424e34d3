#include "BenchApplication.h"
#include "app/AppServices.h"
#include "app/ChatShellModel.h"
#include "app/views/ContentView.h"
#include "app/views/KolvaneWindow.h"
#include "cache/LocalDayStateCache.h"
#include "day/DayKey.h"
#include "day/DayState.h"
#include "day/DayStateStore.h"
#include "day/views/DayBodyView.h"
#include "net/KeychainStore.h"
#include "net/SessionPayload.h"
#include "onboarding/OnboardingCoordinator.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// A user who is signed in, has finished onboarding and has today's day in
// the local cache, in a private home folder of its own.
struct SeededHome {
    QTemporaryDir dir;

    SeededHome() {
        const QString root = dir.path();
        qputenv("HOME", root.toUtf8());
        qputenv("XDG_DATA_HOME", (root + "/data").toUtf8());
        qputenv("XDG_CONFIG_HOME", (root + "/config").toUtf8());
        qputenv("XDG_CACHE_HOME", (root + "/cache").toUtf8());
        qputenv("XDG_RUNTIME_DIR", (root + "/runtime").toUtf8());
        QDir(root).mkpath("runtime");
        QFile::setPermissions(root + "/runtime",
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

        AppServices services(unreachableOrigin());
        services.keychain().save(SessionPayload{QStringLiteral("tok"), QStringLiteral("u1"),
                                                std::nullopt, std::nullopt, std::nullopt});
        services.onboarding().finish();
        DayState day;
        day.date = DayKey::fromInstant(services.clock().now());
        day.targets = DayMacros{2200, 140.0, 250.0, 70.0};
        services.dayStateCache().upsertDayState(day, *day.date);
    }

    // Nothing listens there: the refresh after the cached copy fails quietly.
    static QUrl unreachableOrigin() { return QUrl(QStringLiteral("http://127.0.0.1:9")); }
};

// From building the services to the first paint of the cached day in the
// shown shell.
void BM_StartToFirstPaintOfCachedDay(benchmark::State& state) {
    ensureBenchApplication();
    SeededHome home;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        auto services = std::make_unique<AppServices>(SeededHome::unreachableOrigin());
        auto window = std::make_unique<KolvaneWindow>(*services);
        window->setAttribute(Qt::WA_DontShowOnScreen);
        bool painted = false;
        QObject::connect(window->contentView(), &ContentView::contentPainted,
                         [&painted](ContentModel::Content content) {
                             painted = painted || content == ContentModel::Content::shell;
                         });
        window->show();
        QElapsedTimer waited;
        waited.start();
        while (!painted && waited.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        const qint64 elapsed = timer.nsecsElapsed();
        if (!painted) {
            state.SkipWithError("the shell was not painted within 10 s");
            break;
        }
        // The shell's first paint must have drawn the cached day.
        ChatShellModel* shell = window->contentView()->shellModel();
        auto* day = window->findChild<DayBodyView*>();
        if (!shell || !shell->dayState().state() || !day || !day->showsDay()) {
            state.SkipWithError("the shell painted before the cached day was shown");
            break;
        }
        state.SetIterationTime(double(elapsed) / 1e9);
        window.reset();
        services.reset();
    }
}
BENCHMARK(BM_StartToFirstPaintOfCachedDay)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);

} // namespace
