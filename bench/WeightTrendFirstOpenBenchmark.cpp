#include "BackendServer.h"
#include "BenchApplication.h"
#include "app/AppServices.h"
#include "day/DayState.h"
#include "day/DayStateStore.h"
#include "health/HealthScreens.h"
#include "health/WeightHistoryStore.h"
#include "health/views/WeightTrendView.h"
#include "net/KeychainStore.h"
#include "net/SessionPayload.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <httplib.h>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The weight trend's first open in a fresh process, with as many weigh-ins
// as the demo account holds against a year of daily weighing, each open in a
// process of its own and the two interleaved, so that what grows with the
// user's history shows as their ratio. An open lasts until the history
// refresh it starts has been answered by the stand-in and taken in. Goal: a
// year within 1.2 times the demo's.

namespace {

// Set in the process that opens the trend, to how many weigh-ins its history
// holds ("0": the demo account's own); that process prints its figures on a
// line of its own.
constexpr char kEntriesInThisProcess[] = "KOLVANE_BENCH_WEIGHT_TREND_ENTRIES";
constexpr char kOpenLine[] = "weight trend open in us:";

constexpr int kYearEntries = 366;

// The stand-in backend on loopback with its demo account signed in: its
// weigh-ins, topped up to `entries` (one a day on the days before and between
// them, at 07:05 UTC) when more are asked for.
class StandIn {
public:
    explicit StandIn(const QString& dataDir) {
        localbackend::BackendServer::Options options;
        options.dataDir = dataDir;
        options.seedDemoDays = true;
        options.console = [this](const QString& line) {
            const QMutexLocker lock(&m_mutex);
            m_lines.append(line);
        };
        m_server = std::make_unique<localbackend::BackendServer>(options);
        m_port = m_server->start();
        httplib::Client http("127.0.0.1", m_port);
        http.Post("/api/auth/native-send-magic-link", R"({"email":"ada@example.com"})",
                  "application/json");
        QString code;
        {
            const QMutexLocker lock(&m_mutex);
            code = QRegularExpression(QStringLiteral("code ([A-Z2-9]{6})"))
                       .match(m_lines.join(u'\n'))
                       .captured(1);
        }
        const httplib::Result verified =
            http.Post("/api/auth/native-verify-code",
                      QJsonDocument(QJsonObject{{"email", "ada@example.com"}, {"code", code}})
                          .toJson(QJsonDocument::Compact)
                          .toStdString(),
                      "application/json");
        if (verified)
            m_token = QString::fromStdString(verified->get_header_value("set-auth-token"));
    }
    QUrl origin() const { return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_port)); }
    const QString& token() const { return m_token; }

    // The weigh-ins the account holds.
    int entries() const {
        httplib::Client http("127.0.0.1", m_port);
        const httplib::Result answer = http.Post("/api/tools/get-weight-history", headers(),
                                                 R"({"limit":1000})", "application/json");
        if (!answer)
            return -1;
        return int(QJsonDocument::fromJson(QByteArray::fromStdString(answer->body)).array().size());
    }
    // Logs weigh-ins on days without one until the account holds `entries`.
    void topUpTo(int entries) {
        QSet<QDate> weighed;
        {
            httplib::Client http("127.0.0.1", m_port);
            const httplib::Result answer = http.Post("/api/tools/get-weight-history", headers(),
                                                     R"({"limit":1000})", "application/json");
            if (!answer)
                return;
            for (const QJsonValue& sample :
                 QJsonDocument::fromJson(QByteArray::fromStdString(answer->body)).array()) {
                const QDateTime at = QDateTime::fromString(
                    sample[QStringLiteral("loggedAt")].toString(), Qt::ISODate);
                weighed.insert(at.toUTC().date());
            }
        }
        httplib::Client http("127.0.0.1", m_port);
        const QDate today = QDateTime::currentDateTimeUtc().date();
        int count = int(weighed.size());
        for (int day = 1; count < entries && day < 2000; ++day) {
            const QDate date = today.addDays(-day);
            if (weighed.contains(date))
                continue;
            const double kg =
                std::round((73.0 + day * 0.02 + ((day * 37) % 11 - 5) * 0.08) * 10) / 10;
            const QJsonObject body{
                {"weightKg", kg},
                {"loggedAt", QDateTime(date, QTime(7, 5), Qt::UTC).toString(Qt::ISODate)}};
            if (http.Post("/api/tools/log-weight", headers(),
                          QJsonDocument(body).toJson(QJsonDocument::Compact).toStdString(),
                          "application/json"))
                ++count;
        }
    }

private:
    httplib::Headers headers() const {
        return {{"Authorization", "Bearer " + m_token.toStdString()}};
    }

    QMutex m_mutex;
    QStringList m_lines;
    std::unique_ptr<localbackend::BackendServer> m_server;
    int m_port = 0;
    QString m_token;
};

// Runs the event loop until `done` or for `limitMs` at most.
void pumpUntil(const std::function<bool()>& done, int limitMs) {
    QElapsedTimer waited;
    waited.start();
    while (!done() && waited.elapsed() < limitMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// One open of the trend as a sheet over the app's window: built, shown at the
// window's size and painted, then painted again once the history refresh it
// starts has been answered. Returns its time in microseconds.
qint64 openTrend(AppServices& services, DayStateStore& dayState) {
    WeightHistoryStore* history = services.health().weightHistory();
    QElapsedTimer timer;
    timer.start();
    auto view = std::make_unique<WeightTrendView>(
        services.health().makeWeightTrend(&dayState, nullptr), true);
    view->resize(430, 860);
    view->show();
    view->repaint();
    // The refresh the open starts runs until its answer has been taken in.
    pumpUntil([&] { return !history->refreshing(); }, 10000);
    view->repaint();
    const qint64 us = timer.nsecsElapsed() / 1000;
    view.reset();
    QCoreApplication::processEvents();
    return us;
}

// Opens the trend once in this process (its first open) and a second time,
// and prints both.
void openInThisProcess(int entries) {
    ensureBenchApplication();
    QTemporaryDir home;
    useHomeIn(home.path());
    StandIn standIn(home.filePath(QStringLiteral("backend")));
    if (entries > 0)
        standIn.topUpTo(entries);
    const int held = standIn.entries();
    AppServices services(standIn.origin());
    services.keychain().save(SessionPayload{standIn.token(), QStringLiteral("u1"), std::nullopt,
                                            std::nullopt, std::nullopt});
    std::unique_ptr<DayStateStore> dayState = services.makeDayStateStore();
    // The history as the app holds it by the time the trend can be opened.
    WeightHistoryStore* history = services.health().weightHistory();
    history->refresh();
    pumpUntil([&] { return history->hasLoaded() && !history->refreshing(); }, 10000);
    pumpUntil([] { return false; }, 100);
    // The app asks for a year of them.
    if (history->history().size() != std::min<qint64>(held, WeightHistoryStore::historyLimit)) {
        std::fprintf(stderr, "the app holds %d weigh-ins, the stand-in %d\n",
                     int(history->history().size()), held);
        return;
    }
    const qint64 first = openTrend(services, *dayState);
    const qint64 later = openTrend(services, *dayState);
    std::printf("%s %lld %lld %d\n", kOpenLine, static_cast<long long>(first),
                static_cast<long long>(later), held);
    std::fflush(stdout);
}

struct Open {
    double firstUs = 0;
    double laterUs = 0;
    int entries = 0;
};

// The first and a later open of a process of its own whose history holds
// `entries` weigh-ins (0: the demo account's).
std::optional<Open> openInAProcessOfItsOwn(int entries) {
    QProcess process;
    // The launches' own benchmark headers and Qt's notes would bury the
    // figures.
    process.setStandardErrorFile(QProcess::nullDevice());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kEntriesInThisProcess), QString::number(entries));
    process.setProcessEnvironment(environment);
    process.start(QCoreApplication::applicationFilePath(),
                  {QStringLiteral("--benchmark_filter=^BM_WeightTrendOpenInThisProcess(/|$)")});
    if (!process.waitForStarted(10000) || !process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished();
        return std::nullopt;
    }
    const QRegularExpression line(
        QStringLiteral("^%1 (\\d+) (\\d+) (\\d+)$")
            .arg(QRegularExpression::escape(QString::fromLatin1(kOpenLine))),
        QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match =
        line.match(QString::fromUtf8(process.readAllStandardOutput()));
    if (!match.hasMatch())
        return std::nullopt;
    return Open{match.captured(1).toDouble(), match.captured(2).toDouble(),
                match.captured(3).toInt()};
}

// The case a child process runs; does nothing in the benchmark's own process.
void BM_WeightTrendOpenInThisProcess(benchmark::State& state) {
    const bool child = qEnvironmentVariableIsSet(kEntriesInThisProcess);
    const int entries = qEnvironmentVariableIntValue(kEntriesInThisProcess);
    for (auto _ : state) {
        if (child)
            openInThisProcess(entries);
    }
}
BENCHMARK(BM_WeightTrendOpenInThisProcess)->Iterations(1);

// Each iteration launches one process with the demo's weigh-ins and one with
// a year's, one after the other (the order alternating); reports the medians
// of the first opens and of the later ones, and the year's first open against
// the demo's.
void BM_WeightTrendFirstOpen(benchmark::State& state) {
    if (qEnvironmentVariableIsSet(kEntriesInThisProcess)) {
        state.SkipWithError("runs only in the benchmark's own process");
        return;
    }
    ensureBenchApplication();
    std::vector<double> demoFirst, demoLater, yearFirst, yearLater;
    int demoEntries = 0;
    int yearEntries = 0;
    bool failed = false;
    for (auto _ : state) {
        const bool yearFirstInTurn = state.iterations() % 2 == 1;
        for (int turn = 0; turn < 2; ++turn) {
            const bool year = (turn == 0) == yearFirstInTurn;
            const auto open = openInAProcessOfItsOwn(year ? kYearEntries : 0);
            if (!open) {
                failed = true;
                continue;
            }
            (year ? yearFirst : demoFirst).push_back(open->firstUs / 1000);
            (year ? yearLater : demoLater).push_back(open->laterUs / 1000);
            (year ? yearEntries : demoEntries) = open->entries;
        }
    }
    if (failed || demoFirst.empty() || yearFirst.empty()) {
        state.SkipWithError("an open in a process of its own gave no figures");
        return;
    }
    const double demo = median(demoFirst);
    const double year = median(yearFirst);
    state.counters["demo_first_ms"] = demo;
    state.counters["year_first_ms"] = year;
    state.counters["demo_later_ms"] = median(demoLater);
    state.counters["year_later_ms"] = median(yearLater);
    state.counters["year_per_demo"] = demo > 0 ? year / demo : 0;
    std::printf("weight trend first open: %d weigh-ins %.1f ms, %d weigh-ins %.1f ms "
                "(%.2f times; goal: at most 1.2); later opens %.1f ms and %.1f ms "
                "(medians of %zu launches each)\n",
                demoEntries, demo, yearEntries, year, demo > 0 ? year / demo : 0, median(demoLater),
                median(yearLater), demoFirst.size());
    std::fflush(stdout);
}
BENCHMARK(BM_WeightTrendFirstOpen)->Iterations(8)->Unit(benchmark::kMillisecond);

} // namespace
