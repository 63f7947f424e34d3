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
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>
#include <optional>
#include <vector>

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
        // At the first size it takes on a desktop screen, as the bare
        // window is (the offscreen screen is smaller than that).
        window->setWindowState(Qt::WindowNoState);
        window->resize(1100, 760);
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

#if defined(KOLVANE_APP_BINARY) && defined(KOLVANE_BARE_WINDOW_BINARY)

qint64 monotonicNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

struct Launch {
    double mappedMs = 0;
    double firstFrameMs = 0;
    std::optional<double> drawnMs;
};

// Starts `program` as a process and reads the monotonic time stamps it
// prints, as milliseconds since just before the start.
std::optional<Launch> launch(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const qint64 started = monotonicNs();
    process.start(program, arguments);
    if (!process.waitForStarted(10000) || !process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished();
        return std::nullopt;
    }
    static const QRegularExpression stamp(
        QStringLiteral(R"(^(window mapped|first frame|fully drawn): (\d+) ns)"),
        QRegularExpression::MultilineOption);
    Launch result;
    bool mapped = false;
    bool painted = false;
    for (auto it = stamp.globalMatch(QString::fromUtf8(process.readAllStandardOutput()));
         it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        const double ms = double(match.captured(2).toLongLong() - started) / 1e6;
        if (match.captured(1) == QLatin1String("window mapped")) {
            result.mappedMs = ms;
            mapped = true;
        } else if (match.captured(1) == QLatin1String("first frame")) {
            result.firstFrameMs = ms;
            painted = true;
        } else {
            result.drawnMs = ms;
        }
    }
    if (!mapped || !painted)
        return std::nullopt;
    return result;
}

// What the user sees of a start: the app launched as a process on a data
// folder with a signed-in user and today's day cached, beside a bare Qt
// Widgets program that shows one label, launched the same way, one after
// the other, 60 times each (one launch's times vary by milliseconds with the
// machine's load, and the day's goal counts the bare program's three times).
// Reports the medians of when each one's window is first mapped (its first
// expose) and of its first visible frame, their ratios, and when the app's
// day is fully drawn (the splash's fade over).
// Goals: the window mapped within 1.2 times the bare program's, the first
// frame within twice the bare program's; the day fully drawn within the bare
// program's first frame + 0.25 s + twice its start.
// The platform is the benchmark's own (offscreen unless QT_QPA_PLATFORM
// names another, such as xcb under Xvfb).
void BM_StartAsTheUserSeesIt(benchmark::State& state) {
    ensureBenchApplication();
    SeededHome home;
    const QStringList appArguments = {QStringLiteral("--backend-origin"),
                                      SeededHome::unreachableOrigin().toString(),
                                      QStringLiteral("--print-start-times")};
    std::vector<double> appMaps;
    std::vector<double> appFrames;
    std::vector<double> appDrawn;
    std::vector<double> bareMaps;
    std::vector<double> bareFrames;
    for (auto _ : state) {
        const auto app = launch(QStringLiteral(KOLVANE_APP_BINARY), appArguments);
        const auto bare = launch(QStringLiteral(KOLVANE_BARE_WINDOW_BINARY), {});
        if (!app || !app->drawnMs || !bare) {
            state.SkipWithError("a launch printed no time of its map, first frame or day");
            return;
        }
        appMaps.push_back(app->mappedMs);
        appFrames.push_back(app->firstFrameMs);
        appDrawn.push_back(*app->drawnMs);
        bareMaps.push_back(bare->mappedMs);
        bareFrames.push_back(bare->firstFrameMs);
    }
    const double appMap = median(appMaps);
    const double bareMap = median(bareMaps);
    const double app = median(appFrames);
    const double drawn = median(appDrawn);
    const double bare = median(bareFrames);
    const double drawnGoal = bare + 250 + 2 * bare;
    state.counters["app_mapped_ms"] = appMap;
    state.counters["bare_mapped_ms"] = bareMap;
    state.counters["mapped_ratio"] = bareMap > 0 ? appMap / bareMap : 0;
    state.counters["app_first_frame_ms"] = app;
    state.counters["bare_first_frame_ms"] = bare;
    state.counters["first_frame_ratio"] = bare > 0 ? app / bare : 0;
    state.counters["app_day_drawn_ms"] = drawn;
    state.counters["day_drawn_goal_ms"] = drawnGoal;
    std::printf("start: the app's window mapped at %.1f ms, a bare Qt program's at %.1f ms (%.2f "
                "times; goal: at most 1.2); the app's first frame at %.1f ms, the bare "
                "program's at %.1f ms (%.2f times; goal: at most 2); the app's day fully drawn "
                "at %.1f ms (goal: at most %.1f ms, the bare program's first frame + 250 ms + "
                "twice it)\n",
                appMap, bareMap, bareMap > 0 ? appMap / bareMap : 0, app, bare,
                bare > 0 ? app / bare : 0, drawn, drawnGoal);
    std::fflush(stdout);
}
BENCHMARK(BM_StartAsTheUserSeesIt)->Unit(benchmark::kMillisecond)->Iterations(60);

#endif

} // namespace
