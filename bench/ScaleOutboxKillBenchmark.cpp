// Kill trials of the scale outbox: an upload pass is killed (SIGKILL) at a
// random moment, the next pass sends what is left, and the stand-in's rows
// tell how many weigh-ins were stored twice or lost. Run by hand, against the
// stand-in's binary, on loopback only:
//
//   KOLVANE_LOCAL_BACKEND=build/test/LocalBackend/kolvane-local-backend
//   KOLVANE_KILL_TRIALS=1000 (the default)
//   build/test/bench/KolvaneBenchmarks --benchmark_filter=ScaleOutboxKillTrials
//
// Each trial's pass runs in a process of its own, this same program started
// as BM_ScaleOutboxPassForKillTrials; that benchmark does nothing when it is
// not started so.

#include "BenchApplication.h"
#include "day/DelayScheduler.h"
#include "net/APIClient.h"
#include "net/KeychainStore.h"
#include "net/RestMutationSignal.h"
#include "net/SessionPayload.h"
#include "platform/Clock.h"
#include "platform/UserDefaults.h"
#include "scale/ScaleLocalStore.h"
#include "scale/ScaleRadio.h"
#include "scale/ScaleScreens.h"
#include "scale/ScaleSyncCoordinator.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>
#include <QTimeZone>
#include <QUuid>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <httplib.h>
#include <memory>
#include <optional>
#include <random>
#include <signal.h>
#include <thread>
#include <vector>

namespace {

// Also the stride between the trials' moments in entriesOf, which keeps two trials from sharing
// one.
constexpr int kEntriesPerTrial = 4;
// Carries the origin, the settings file and the keychain folder to the child, joined by line
// breaks; none of the three may contain one.
const char* const kPassVariable = "KOLVANE_OUTBOX_PASS";

// A radio with nothing to hear: the trials only upload.
class SilentRadio final : public ScaleRadio {
public:
    State state() const override { return State::poweredOn; }
    void startScan() override {}
    void stopScan() override {}
};

// The scale area of one app over `settingsFile`, signed in through
// `keychainDir`, uploading to `origin`.
struct Outbox {
    // The order of the members matters: api is built from pointers to the three above it, and
    // screens, which is given pointers to the rest, comes last so that it is destroyed first.
    KeychainStore keychain;
    QNetworkAccessManager network;
    RestMutationSignal mutations;
    APIClient api;
    UserDefaults defaults;
    SystemClock clock;
    TimerScheduler scheduler;
    std::unique_ptr<ScaleScreens> screens;

    Outbox(const QString& origin, const QString& settingsFile, const QString& keychainDir)
        : keychain(keychainDir)
        , api(QUrl(origin), &keychain, &network, &mutations)
        , defaults(settingsFile) {
        ScaleScreens::Services services;
        services.api = &api;
        services.mutations = &mutations;
        services.defaults = &defaults;
        services.clock = &clock;
        services.scheduler = &scheduler;
        services.radio = std::make_unique<SilentRadio>();
        screens = std::make_unique<ScaleScreens>(std::move(services));
    }

    // One whole pass, as the app runs it.
    void pass() {
        ScaleSyncCoordinator& coordinator = screens->coordinator();
        // Runs on: the pass owns itself, as the coordinator's own passes do.
        coordinator.flush();
        // The upload's replies arrive through the event loop, so it is kept turning here until the
        // coordinator is done. After 30 seconds the wait ends even if the pass is still running,
        // and the caller is not told which it was.
        QElapsedTimer waited;
        waited.start();
        while (coordinator.isFlushing() && waited.elapsed() < 30000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    }
};

int freePort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// The stand-in, a process of its own, with its sign-in codes read from its
// output.
class StandIn {
public:
    StandIn(const QString& binary, const QString& dataDir)
        : m_port(freePort()) {
        m_process.setProgram(binary);
        m_process.setArguments({QStringLiteral("--port"), QString::number(m_port),
                                QStringLiteral("--realtime-port"), QString::number(freePort()),
                                QStringLiteral("--data-dir"), dataDir,
                                QStringLiteral("--no-seed")});
        // Both output channels in one, so that signIn finds the code whichever of them it is
        // printed to.
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start();
        m_process.waitForStarted();
        // Up to 200 tries with 50 ms between them, some 10 seconds. The constructor returns even
        // if nothing ever answers; signIn then comes back empty, and that is where the caller
        // notices.
        for (int i = 0; i < 200 && !reachable(); ++i)
            QThread::msleep(50);
    }
    ~StandIn() {
        // Asks first and kills only after 5 seconds; the last wait collects the process before its
        // QProcess is destroyed.
        m_process.terminate();
        if (!m_process.waitForFinished(5000))
            m_process.kill();
        m_process.waitForFinished(5000);
    }

    QString origin() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_port); }

    // A session token, by the e-mailed code.
    std::string signIn(const QString& email) {
        httplib::Client http("127.0.0.1", m_port);
        const auto post = [&](const char* path, const QJsonObject& body) {
            return http.Post(path, QJsonDocument(body).toJson(QJsonDocument::Compact).toStdString(),
                             "application/json");
        };
        // The result tests true for any answer, whatever its status; only a request that got none
        // ends here.
        if (!post("/api/auth/native-send-magic-link", {{"email", email}}))
            return {};
        const QRegularExpression codeLine(QStringLiteral("code ([A-Z2-9]{6})"));
        QString code;
        for (int i = 0; i < 100 && code.isEmpty(); ++i) {
            m_process.waitForReadyRead(50);
            m_output += QString::fromUtf8(m_process.readAll());
            const auto match = codeLine.match(m_output);
            if (match.hasMatch())
                code = match.captured(1);
        }
        const httplib::Result verified =
            post("/api/auth/native-verify-code", {{"email", email}, {"code", code}});
        // An answer without the header also gives an empty string, so an empty token means failure
        // in either case.
        return verified ? verified->get_header_value("set-auth-token") : std::string();
    }

    // Every weigh-in of the user: its moment, as many times as it is stored.
    QHash<QString, int> storedMoments(const std::string& token) const {
        httplib::Client http("127.0.0.1", m_port);
        // The limit has to cover all rows of a run: the default 1,000 trials and the 5 calibration
        // passes send 1,005 * 4 = 4,020 entries, which leaves room for duplicates. Many more
        // trials need a higher limit, or the rows left out would count as lost.
        const httplib::Result answer =
            http.Post("/api/tools/get-weight-history", {{"Authorization", "Bearer " + token}},
                      R"({"limit":5000})", "application/json");
        QHash<QString, int> moments;
        if (!answer)
            return moments;
        const QJsonArray rows =
            QJsonDocument::fromJson(QByteArray::fromStdString(answer->body)).array();
        // A moment's count starts at zero when it is first seen, so two rows with the same moment
        // give 2.
        for (const QJsonValue& row : rows)
            ++moments[row[QStringLiteral("loggedAt")].toString()];
        return moments;
    }

private:
    bool reachable() const {
        httplib::Client http("127.0.0.1", m_port);
        return bool(http.Get("/api/scales"));
    }

    int m_port;
    QProcess m_process;
    QString m_output;
};

// Starts one pass over `settingsFile` in a process of its own; it is running
// its pass once this returns true.
bool startPass(QProcess& child, const QString& origin, const QString& settingsFile,
               const QString& keychainDir) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kPassVariable),
                       origin + u'\n' + settingsFile + u'\n' + keychainDir);
    child.setProcessEnvironment(environment);
    child.setProgram(QCoreApplication::applicationFilePath());
    // With a fixed iteration count the library adds "/iterations:1" to the name, hence the slash.
    // The filter keeps the child to its one pass; without it the child would run the other
    // benchmarks too.
    child.setArguments({QStringLiteral("--benchmark_filter=^BM_ScaleOutboxPassForKillTrials/")});
    child.start();
    QByteArray said;
    // The word may come in parts, so the output is collected until it is complete. The 10 seconds
    // apply to each wait, and a child that exits early ends the wait with false.
    while (!said.contains("ready\n")) {
        if (!child.waitForReadyRead(10000))
            return false;
        said += child.readAllStandardOutput();
    }
    return true;
}

// The pass of a trial, in the process the trial started.
void BM_ScaleOutboxPassForKillTrials(benchmark::State& state) {
    // An unset variable splits into one empty string, not three parts, so an ordinary run of all
    // benchmarks takes the branch below.
    const QStringList args = qEnvironmentVariable(kPassVariable).split(u'\n');
    if (args.size() != 3) {
        state.SkipWithError("started only by BM_ScaleOutboxKillTrials");
        for (auto _ : state) {
        }
        return;
    }
    ensureBenchApplication();
    Outbox outbox(args.at(0), args.at(1), args.at(2));
    // Said only after the outbox is built, so that the parent's clock starts at the pass and not
    // at the program's start-up. Output to a pipe is buffered, and without the flush the parent
    // would not see the word in time.
    std::fputs("ready\n", stdout);
    std::fflush(stdout);
    outbox.pass();
    std::fflush(stdout);
    // Ends the process at once, without destructors or a return to the library, whose iteration
    // loop was never run here. Buffered output would be dropped, hence the flush before it.
    std::_Exit(0);
}
BENCHMARK(BM_ScaleOutboxPassForKillTrials)->Iterations(1);

void BM_ScaleOutboxKillTrials(benchmark::State& state) {
    const QString binary = qEnvironmentVariable("KOLVANE_LOCAL_BACKEND");
    if (binary.isEmpty()) {
        state.SkipWithError("set KOLVANE_LOCAL_BACKEND to the stand-in's binary");
        for (auto _ : state) {
        }
        return;
    }
    // The value reads as 0 when the variable is unset or not a number, so these cases, like a
    // negative count, fall back to 1,000.
    const int trials = qEnvironmentVariableIntValue("KOLVANE_KILL_TRIALS") > 0
                           ? qEnvironmentVariableIntValue("KOLVANE_KILL_TRIALS")
                           : 1000;
    ensureBenchApplication();
    QTemporaryDir folder;
    StandIn standIn(binary, folder.filePath(QStringLiteral("backend")));
    const std::string token = standIn.signIn(QStringLiteral("trials@example.com"));
    if (token.empty()) {
        state.SkipWithError("could not sign in to the stand-in");
        for (auto _ : state) {
        }
        return;
    }
    const QString keychainDir = folder.filePath(QStringLiteral("keychain"));
    // Saved once in the shared folder; the child processes and the passes run here all sign in
    // from it.
    KeychainStore(keychainDir)
        .save(SessionPayload{QString::fromStdString(token), QStringLiteral("trials"), std::nullopt,
                             std::nullopt, std::nullopt});

    // Each entry's moment names it in the stand-in's rows.
    const QDateTime start = QDateTime::fromSecsSinceEpoch(
        QDateTime::currentSecsSinceEpoch() - 5 * 24 * 3600, QTimeZone::utc());
    // Moments are whole seconds counted on from the start: trial 2, entry 1 is number 2 * 4 + 1 =
    // 9, so 9 seconds after it, with a weight of 60.9 kg. Weights repeat after 300 entries,
    // moments do not. The start lies 5 days, or 432,000 seconds, back, which keeps the moments in
    // the past for up to 108,000 trials.
    const auto entriesOf = [&](int trial) {
        QList<PendingWeighIn> entries;
        for (int i = 0; i < kEntriesPerTrial; ++i) {
            PendingWeighIn entry;
            entry.id = QUuid::createUuid();
            entry.weightKg = 60 + (trial * kEntriesPerTrial + i) % 300 / 10.0;
            entry.scaleId = QStringLiteral("scale-1");
            entry.takenAt = start.addSecs(qint64(trial * kEntriesPerTrial + i));
            entries.append(entry);
        }
        return entries;
    };
    // One file per trial, used by the killed pass and then by the pass that follows it; what the
    // first leaves there is what the second sends.
    const auto settingsOf = [&](int trial) {
        return folder.filePath(QStringLiteral("settings-%1.cbor").arg(trial));
    };

    // How long a whole pass takes, so that the kills fall within one.
    qint64 passUs = 0;
    constexpr int kCalibration = 5;
    for (int i = 0; i < kCalibration; ++i) {
        // Numbered after the real trials, 1000 to 1004 by default, so that their files and moments
        // stay apart. Their entries are not added to sent and so do not enter the result.
        const int trial = trials + i;
        UserDefaults defaults(settingsOf(trial));
        ScaleLocalStore(defaults).saveOutbox(entriesOf(trial));
        QProcess child;
        QElapsedTimer timer;
        if (!startPass(child, standIn.origin(), settingsOf(trial), keychainDir))
            continue;
        // Started once the child has said it is ready, as the kill delay is later, so both count
        // from the same point.
        timer.start();
        child.waitForFinished(30000);
        passUs += timer.nsecsElapsed() / 1000;
    }
    // The mean, but at least 1 ms, so that the range of kill moments is not empty if no
    // calibration pass could be started.
    passUs = std::max<qint64>(passUs / kCalibration, 1000);

    // Trials run a few at a time, each in a process of its own and killed at
    // its own moment after its pass began.
    const int parallel = qEnvironmentVariableIntValue("KOLVANE_KILL_PARALLEL") > 0
                             ? qEnvironmentVariableIntValue("KOLVANE_KILL_PARALLEL")
                             : 8;
    // A fixed seed gives the same sequence of draws in every run. Which trial gets which draw
    // still depends on the order in which the children report ready.
    std::mt19937 random(20261228);
    // Both ends are included: 0 kills as soon as the pass is seen to begin, and values near the
    // mean let some passes finish first.
    std::uniform_int_distribution<qint64> killAfter(0, passUs);
    using Moment = std::chrono::steady_clock::time_point;
    // A trial moves through three states: waiting for "ready" while killAt is empty, waiting for
    // its moment once it is set, and over once it has been counted. The process sits behind a
    // pointer because a QProcess cannot be moved into the vector.
    struct Trial {
        int index = 0;
        std::unique_ptr<QProcess> child;
        QByteArray said;
        std::optional<Moment> killAt;
        bool over = false;
    };
    int killed = 0;
    int finishedFirst = 0;
    // What each trial put in its outbox, kept to be compared with the stored rows at the end.
    QList<QList<PendingWeighIn>> sent;
    for (auto _ : state) {
        // With 1,000 trials and 8 at a time this makes 125 batches; the smaller bound below cuts
        // the last one short when the numbers do not divide.
        for (int first = 0; first < trials; first += parallel) {
            std::vector<Trial> batch;
            for (int trial = first; trial < std::min(trials, first + parallel); ++trial) {
                const QList<PendingWeighIn> entries = entriesOf(trial);
                sent.append(entries);
                {
                    // The block ends this object's life before the child opens the same file.
                    UserDefaults defaults(settingsOf(trial));
                    ScaleLocalStore(defaults).saveOutbox(entries);
                }
                Trial started;
                started.index = trial;
                started.child = std::make_unique<QProcess>();
                // The same start as in startPass, but without waiting for "ready", so that the
                // whole batch gets going together.
                QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
                environment.insert(QString::fromLatin1(kPassVariable), standIn.origin() + u'\n' +
                                                                           settingsOf(trial) +
                                                                           u'\n' + keychainDir);
                started.child->setProcessEnvironment(environment);
                started.child->setProgram(QCoreApplication::applicationFilePath());
                started.child->setArguments(
                    {QStringLiteral("--benchmark_filter=^BM_ScaleOutboxPassForKillTrials/")});
                started.child->start();
                batch.push_back(std::move(started));
            }
            QElapsedTimer waited;
            waited.start();
            for (int over = 0; over < int(batch.size()) && waited.elapsed() < 60000;) {
                // Lets QProcess take in the children's output and notice their exits; the checks
                // below rely on both.
                QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
                const Moment now = std::chrono::steady_clock::now();
                for (Trial& trial : batch) {
                    if (trial.over)
                        continue;
                    if (!trial.killAt) {
                        trial.said += trial.child->readAllStandardOutput();
                        // The delay counts from the sweep that sees the word, and the trial is
                        // looked at again in the next sweep at the earliest.
                        if (trial.said.contains("ready\n"))
                            trial.killAt = now + std::chrono::microseconds(killAfter(random));
                        else if (trial.child->state() == QProcess::NotRunning)
                            trial.killAt = now; // it never began its pass
                        continue;
                    }
                    if (now < *trial.killAt)
                        continue;
                    // SIGKILL cannot be caught, so the child gets no chance to save or tidy up. A
                    // child that has already exited is counted apart, since nothing was
                    // interrupted.
                    if (trial.child->state() == QProcess::Running) {
                        ::kill(pid_t(trial.child->processId()), SIGKILL);
                        ++killed;
                    } else {
                        ++finishedFirst;
                    }
                    trial.over = true;
                    ++over;
                }
                // Keeps the loop from taking a whole core, which would slow the passes being
                // timed, yet is short against the shortest range of kill moments, 1,000 µs.
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
            for (Trial& trial : batch) {
                // The killed process must be gone before the next pass opens its settings file, so
                // that the two never send from it at once.
                trial.child->waitForFinished(10000);
                // The next start's pass, which sends what the settings file
                // still holds.
                Outbox next(standIn.origin(), settingsOf(trial.index), keychainDir);
                next.pass();
            }
        }
    }

    // Asked only now, after each trial has had its second pass; before that, entries still waiting
    // in an outbox would look lost.
    const QHash<QString, int> stored = standIn.storedMoments(token);
    int duplicates = 0;
    int lost = 0;
    for (const QList<PendingWeighIn>& entries : std::as_const(sent)) {
        for (const PendingWeighIn& entry : entries) {
            const int count = stored.value(entry.takenAt.toUTC().toString(Qt::ISODate), 0);
            // Only the rows beyond the first are extra: an entry stored 3 times adds 2 here and
            // nothing to lost, one stored 0 times adds nothing here and 1 to lost.
            duplicates += std::max(0, count - 1);
            lost += count == 0 ? 1 : 0;
        }
    }
    state.counters["trials"] = trials;
    state.counters["killed_in_pass"] = killed;
    state.counters["finished_before_kill"] = finishedFirst;
    state.counters["duplicates"] = duplicates;
    // 5 extra rows over 500 kills give 0.01; with no kills it is 0 instead of a division by zero.
    state.counters["extra_rows_per_kill"] = killed ? double(duplicates) / killed : 0;
    state.counters["lost"] = lost;
    state.counters["pass_ms"] = double(passUs) / 1000;
    std::printf("kill trials: %d, killed in a pass %d, passes done before the kill %d, "
                "weigh-ins stored twice or more %d (extra rows), lost %d; a pass takes %.1f ms\n",
                trials, killed, finishedFirst, duplicates, lost, double(passUs) / 1000);
    std::fflush(stdout);
}
// One iteration is the whole run of trials. It must stay at one: a second would send the same
// moments again, and they would be counted as duplicates.
BENCHMARK(BM_ScaleOutboxKillTrials)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
