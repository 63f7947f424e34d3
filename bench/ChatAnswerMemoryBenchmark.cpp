#include "BenchApplication.h"
#include "app/AppServices.h"
#include "app/ChatShellModel.h"
#include "app/state/AppChatScreenHost.h"
#include "app/state/AppStore.h"
#include "app/views/ContentView.h"
#include "app/views/KolvaneWindow.h"
#include "chat/ChatScreenModel.h"
#include "chat/ChatScreens.h"
#include "chat/ChatStreamingStore.h"
#include "chat/views/ChatMessageList.h"
#include "chat/views/ChatView.h"
#include "day/DayKey.h"
#include "day/DayStateStore.h"
#include "net/KeychainStore.h"
#include "net/SessionPayload.h"
#include "onboarding/OnboardingCoordinator.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThreadPool>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <httplib.h>
#include <malloc.h>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

namespace {

// A field of /proc/self/status in bytes ("VmRSS", "VmHWM").
double statusBytes(const char* field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray key = QByteArray(field) + ':';
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').first().toDouble() * 1024;
    }
    return 0;
}

// Makes the peak resident size start again from the current one.
void resetPeak() {
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

// The highest resident size since it was made, read between events as well
// as from the kernel's own peak: that one can miss a peak whose pages were
// handed back since (the app returns the pages an answer freed once it has
// ended).
class ResidentPeak {
public:
    ResidentPeak() {
        resetPeak();
        m_peak = statusBytes("VmRSS");
    }
    void sample() { m_peak = std::max({m_peak, statusBytes("VmRSS"), statusBytes("VmHWM")}); }
    double peak() {
        sample();
        return m_peak;
    }
    // Runs the event loop for `ms`, reading the resident size as it goes.
    void pump(int ms) {
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < ms) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            sample();
        }
    }

private:
    double m_peak = 0;
};

// The painter fills large areas on the threads of the global thread pool,
// which it starts as a paint first needs one (each with its stack and heap
// arena: tens of KB apiece) and which go after half a minute idle. Which
// flush of a scene starts one is down to timing; all started before a
// baseline, they count as what the process holds, not as what the scene
// adds.
void startPainterThreads() {
    QThreadPool* pool = QThreadPool::globalInstance();
    const int count = pool->maxThreadCount();
    // Shared with the tasks, which may still be on their way out once the
    // last of them is counted.
    const auto started = std::make_shared<QSemaphore>();
    const auto go = std::make_shared<QSemaphore>();
    const auto done = std::make_shared<QSemaphore>();
    // Each task holds its thread until every one has started, so that none
    // is reused for another.
    for (int i = 0; i < count; ++i) {
        pool->start([started, go, done] {
            started->release();
            go->acquire();
            done->release();
        });
    }
    started->acquire(count);
    go->release(count);
    done->acquire(count);
}

// Set in the process a case runs in alone, which prints its figures on a
// line of its own for the benchmark's process to read.
constexpr char kSceneInThisProcess[] = "KOLVANE_BENCH_SCENE_IN_THIS_PROCESS";
constexpr char kGrowthLine[] = "growth in bytes:";

// Runs the benchmark case `name` in a process of its own and reads the
// figures it printed on its growth line, in bytes.
std::optional<QList<double>> growthInAProcessOfItsOwn(const QString& name) {
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kSceneInThisProcess), QStringLiteral("1"));
    process.setProcessEnvironment(environment);
    process.start(QCoreApplication::applicationFilePath(),
                  {QStringLiteral("--benchmark_filter=^%1(/|$)").arg(name)});
    if (!process.waitForStarted(10000) || !process.waitForFinished(600000)) {
        process.kill();
        process.waitForFinished();
        return std::nullopt;
    }
    const QRegularExpression line(
        QStringLiteral("^%1((?: -?\\d+)+)$")
            .arg(QRegularExpression::escape(QString::fromLatin1(kGrowthLine))),
        QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match =
        line.match(QString::fromUtf8(process.readAllStandardOutput()));
    if (!match.hasMatch())
        return std::nullopt;
    QList<double> figures;
    for (const QString& figure : match.captured(1).split(u' ', Qt::SkipEmptyParts))
        figures.append(figure.toDouble());
    return figures;
}

// Prints the growth line of a case run in its own process.
void printGrowth(const QList<double>& figures) {
    std::printf("%s", kGrowthLine);
    for (const double figure : figures)
        std::printf(" %.0f", figure);
    std::printf("\n");
    std::fflush(stdout);
}

// The text of one delta of longAnswer().
constexpr std::size_t kDeltaText = sizeof("Two eggs on toast with spinach, about 350 kcal. ") - 1;

// One long answer as the backend streams it: a message of many short text
// deltas, about `bytes` in all.
std::string longAnswer(const std::string& messageId, std::size_t bytes) {
    std::string body = "data: {\"type\":\"start\",\"messageId\":\"" + messageId +
                       "\"}\n\n"
                       "data: {\"type\":\"start-step\"}\n\n"
                       "data: {\"type\":\"text-start\",\"id\":\"0\"}\n\n";
    const std::string delta =
        "data: {\"type\":\"text-delta\",\"id\":\"0\",\"delta\":\"Two eggs on toast with "
        "spinach, about 350 kcal. \"}\n\n";
    while (body.size() < bytes)
        body += delta;
    body += "data: {\"type\":\"text-end\",\"id\":\"0\"}\n\n"
            "data: {\"type\":\"finish-step\"}\n\n"
            "data: {\"type\":\"finish\"}\n\ndata: [DONE]\n\n";
    return body;
}

// The backend of the benchmark on loopback: the n-th chat request is answered
// with the n-th answer, served in pieces from the one copy the server holds.
// Pieces of `piece` bytes, `pause` apart (none: as fast as the socket takes
// them).
class AnswerServer {
public:
    explicit AnswerServer(std::vector<std::string> answers, std::size_t piece = 64 * 1024,
                          std::chrono::microseconds pause = {})
        : m_answers(std::move(answers)) {
        m_server.Post(
            "/api/chat", [this, piece, pause](const httplib::Request&, httplib::Response& res) {
                const std::string* answer = &m_answers.at(m_next++ % m_answers.size());
                res.set_content_provider(
                    answer->size(), "text/event-stream",
                    [answer, piece, pause](size_t offset, size_t length, httplib::DataSink& sink) {
                        if (pause.count() > 0 && offset > 0)
                            std::this_thread::sleep_for(pause);
                        sink.write(answer->data() + offset, std::min<size_t>(length, piece));
                        return true;
                    });
            });
        m_server.Get("/api/chat/threads", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(R"({"threads":[]})", "application/json");
        });
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        while (!m_server.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~AnswerServer() {
        m_server.stop();
        m_thread.join();
    }
    QUrl origin() const { return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_port)); }
    std::size_t answerSize() const { return m_answers.front().size(); }

private:
    const std::vector<std::string> m_answers;
    std::atomic<std::size_t> m_next{0};
    httplib::Server m_server;
    int m_port = 0;
    std::thread m_thread;
};

// A signed-in app in a home folder of its own, with a chat store on today.
struct Session {
    QTemporaryDir home;
    std::unique_ptr<AppServices> services;
    std::unique_ptr<ChatStreamingStore> chat;
    QString today;

    explicit Session(const QUrl& origin) {
        useHomeIn(home.path());
        services = std::make_unique<AppServices>(origin);
        today = DayKey::fromInstant(services->clock().now());
        services->keychain().save(SessionPayload{QStringLiteral("tok"), QStringLiteral("u1"),
                                                 std::nullopt, std::nullopt, std::nullopt});
        chat = services->makeChatStreamingStore();
        chat->selectDate(today);
        settle(200);
    }
    static void settle(int ms) {
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    bool answered(const QString& messageId) const {
        if (chat->inFlight() || chat->streamingDate())
            return false;
        for (const UIMessage& message : chat->messagesByDate().value(today)) {
            if (message.id == messageId)
                return true;
        }
        return false;
    }
    // Sends a message and waits until its answer has been read and stored.
    bool turn(const QString& messageId) {
        chat->send(QStringLiteral("What did I eat?"), {});
        QElapsedTimer waited;
        waited.start();
        while (!answered(messageId) && waited.elapsed() < 120000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        return answered(messageId);
    }
};

// Reads a 5 MB answer through the chat store (stream, delta buffer,
// transcript and the local cache) and reports the answer's size, the peak
// resident memory above what the process held just before the turn, and
// their ratio.
void BM_ChatStoreReadsALongAnswer(benchmark::State& state) {
    ensureBenchApplication();
    constexpr int kRuns = 3;
    std::vector<std::string> answers;
    for (int i = 0; i <= kRuns; ++i)
        answers.push_back(longAnswer("answer-" + std::to_string(i), 5 * 1024 * 1024));
    AnswerServer server(std::move(answers));
    {
        // One turn first, so that what every turn loads once is in the baseline.
        Session warm(server.origin());
        if (!warm.turn(QStringLiteral("answer-0"))) {
            state.SkipWithError("the warm-up turn got no answer");
            return;
        }
    }
    double peakAbove = 0;
    double baseline = 0;
    int runs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto session = std::make_unique<Session>(server.origin());
        malloc_trim(0);
        baseline = statusBytes("VmRSS");
        resetPeak();
        state.ResumeTiming();
        const bool answered = session->turn(QStringLiteral("answer-%1").arg(runs + 1));
        state.PauseTiming();
        if (!answered) {
            state.SkipWithError("the turn got no answer");
            break;
        }
        peakAbove += statusBytes("VmHWM") - baseline;
        ++runs;
        session.reset();
        malloc_trim(0);
        state.ResumeTiming();
    }
    const double answerMB = double(server.answerSize()) / (1024 * 1024);
    const double peakMB = peakAbove / std::max(1, runs) / (1024 * 1024);
    state.counters["answer_MB"] = answerMB;
    state.counters["baseline_MB"] = baseline / (1024 * 1024);
    state.counters["peak_above_baseline_MB"] = peakMB;
    state.counters["peak_per_answer_size"] = peakMB / answerMB;
    std::printf("answer %.1f MB; peak %.1f MB above a baseline of %.1f MB: %.1f times the "
                "answer\n",
                answerMB, peakMB, baseline / (1024 * 1024), peakMB / answerMB);
}
BENCHMARK(BM_ChatStoreReadsALongAnswer)->Unit(benchmark::kMillisecond)->Iterations(3);

// Streams a 1 MB answer (the bytes of its event stream, as above; its text
// is about half of that) into the shown chat screen of a signed-in app: the
// answer's text deltas go through the chat store in about 500 flushes, each
// laid out and drawn, and the answer then finishes and is stored. Reports
// the peak resident memory above what the app held with the screen open
// just before, and the resident memory above it once the finished answer is
// on screen, each against the answer's size. Goal: both within 4 times.
void BM_ChatViewShowsALongAnswer(benchmark::State& state) {
    ensureBenchApplication();
    constexpr std::size_t kAnswerBytes = 1024 * 1024;
    const QString deltaText = QStringLiteral("Two eggs on toast with spinach, about 350 kcal. ");
    // As many deltas as the 1 MB stream of longAnswer() carries.
    const std::string stream = longAnswer("answer", kAnswerBytes);
    const auto deltas = int(std::count(stream.begin(), stream.end(), '\n') / 2 - 6);
    constexpr int kFlushes = 500;
    const int deltasPerFlush = std::max(1, deltas / kFlushes);
    double peakAbove = 0;
    double streamingPeakAbove = 0;
    double residentAbove = 0;
    int runs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        double streamingPeak = 0;
        auto session = std::make_unique<Session>(QUrl(QStringLiteral("http://127.0.0.1:9")));
        std::function<void()> pending;
        session->chat->setDeltaFlushScheduler(
            [&pending](std::function<void()> flush) { pending = std::move(flush); });
        auto dayState = session->services->makeDayStateStore();
        auto app = std::make_unique<AppStore>(session->today);
        auto host = std::make_unique<AppChatScreenHost>(app.get(), &session->services->clock());
        auto view = std::make_unique<ChatView>(session->services->chatScreens().makeScreenModel(
            {session->chat.get(), host.get(), dayState.get()}));
        view->resize(420, 800);
        view->show();
        const auto stream = [&](const QString& id, int count) {
            UIStreamEvent started;
            started.kind = UIStreamEvent::Kind::assistantMessageStarted;
            started.messageId = id;
            session->chat->applyStreamEvent(started, session->today);
            for (int i = 0; i < count; ++i) {
                UIStreamEvent delta;
                delta.kind = UIStreamEvent::Kind::textAppended;
                delta.messageId = id;
                delta.partId = id + QStringLiteral("-text");
                delta.delta = deltaText;
                session->chat->applyStreamEvent(delta, session->today);
                if ((i + 1) % deltasPerFlush == 0 && pending) {
                    std::exchange(pending, {})();
                    QCoreApplication::processEvents();
                    QCoreApplication::processEvents();
                }
            }
            if (pending)
                std::exchange(pending, {})();
            streamingPeak = statusBytes("VmHWM");
            UIStreamEvent finished;
            finished.kind = UIStreamEvent::Kind::messageFinished;
            finished.messageId = id;
            session->chat->applyStreamEvent(finished, session->today);
            view->list()->scrollToEnd();
            Session::settle(300);
        };
        // A short answer first, so that what the screen loads once (fonts,
        // glyphs, the row's widgets) is in the baseline.
        stream(QStringLiteral("warm-up"), 2 * deltasPerFlush);
        malloc_trim(0);
        const double baseline = statusBytes("VmRSS");
        resetPeak();
        state.ResumeTiming();
        stream(QStringLiteral("answer"), deltas);
        state.PauseTiming();
        peakAbove += statusBytes("VmHWM") - baseline;
        streamingPeakAbove += streamingPeak - baseline;
        malloc_trim(0);
        residentAbove += statusBytes("VmRSS") - baseline;
        ++runs;
        view.reset();
        host.reset();
        app.reset();
        dayState.reset();
        session.reset();
        malloc_trim(0);
        state.ResumeTiming();
    }
    const double answerMB = double(kAnswerBytes) / (1024 * 1024);
    const double textMB = double(deltas) * double(deltaText.size()) / (1024 * 1024);
    const double peakMB = peakAbove / std::max(1, runs) / (1024 * 1024);
    const double residentMB = residentAbove / std::max(1, runs) / (1024 * 1024);
    const double streamingMB = streamingPeakAbove / std::max(1, runs) / (1024 * 1024);
    state.counters["answer_MB"] = answerMB;
    state.counters["streaming_peak_above_baseline_MB"] = streamingMB;
    state.counters["flushes"] = double(deltas / deltasPerFlush);
    state.counters["peak_above_baseline_MB"] = peakMB;
    state.counters["resident_after_MB"] = residentMB;
    state.counters["peak_per_answer_size"] = peakMB / answerMB;
    state.counters["resident_per_answer_size"] = residentMB / answerMB;
    std::printf("chat screen, answer %.2f MB (its text %.2f MB), %d flushes: peak %.1f MB "
                "above the baseline (%.2f times the answer; %.1f MB while it streamed), resident "
                "after %.1f MB (%.2f times); goal: at most 4 times\n",
                answerMB, textMB, deltas / deltasPerFlush, peakMB, peakMB / answerMB, streamingMB,
                residentMB, residentMB / answerMB);
    std::fflush(stdout);
}
BENCHMARK(BM_ChatViewShowsALongAnswer)->Unit(benchmark::kMillisecond)->Iterations(2);

// The scene of a long answer as people get them: `range(0)` characters in
// paragraphs of about 300 characters, plain (`range(1)` 0) or heavy with
// markdown (1: bold, italics, code, links and bullet lists), streamed into
// the shown chat screen of a signed-in app in about 500 flushes, each laid
// out and drawn, in a process of its own. Reports the whole process's
// resident growth above what it held with the screen open just before, at
// its peak and once the finished answer is on screen (all three read as
// they stand, nothing trimmed), each against the size of the answer's text
// in memory (two bytes a character).
// Goal: both within 4 times.
//
// `range(2)` 0: the answer comes into a chat that holds only a short answer
// before it, so the growth also holds the screenful of drawn text the answer
// brings. 1: an earlier answer of 4,000 characters fills the screen first, as
// on a day already talked through; the answer then takes the screen's place
// rather than adding one, and what it adds is what it keeps out of view.
void BM_ChatViewShowsAnAnswerOfManyParagraphs(benchmark::State& state) {
    ensureBenchApplication();
    const auto characters = qsizetype(state.range(0));
    const bool markdown = state.range(1) != 0;
    const bool afterAScreenful = state.range(2) != 0;
    // One delta; every sixth ends its paragraph.
    const QStringList pieces =
        markdown ? QStringList{QStringLiteral("**Two eggs** on _toast_ with `spinach`, "),
                               QStringLiteral("about [350 kcal](https://example.com/eggs). "),
                               QStringLiteral("\n- **Oats** with *berries*, 300 kcal"),
                               QStringLiteral("\n- `Coffee`, ~~sugar~~ none, 5 kcal\n"),
                               QStringLiteral("Then ***lunch***: rice and beans, "),
                               QStringLiteral("about 600 kcal in all.\n\n")}
                 : QStringList{QStringLiteral("Two eggs on toast with spinach, "),
                               QStringLiteral("about 350 kcal. Then oats with berries, "),
                               QStringLiteral("about 300 kcal, and a coffee. "),
                               QStringLiteral("Lunch was rice and beans, "),
                               QStringLiteral("a bowl of about 600 kcal, "),
                               QStringLiteral("and an apple after it.\n\n")};
    QStringList deltas;
    qsizetype total = 0;
    for (qsizetype i = 0; total < characters; ++i) {
        deltas.append(pieces[i % pieces.size()]);
        total += deltas.back().size();
    }
    constexpr int kFlushes = 500;
    const auto deltasPerFlush = std::max<qsizetype>(1, deltas.size() / kFlushes);
    // Shows the scene in a session of its own and returns the growth at
    // its peak and after it, in bytes.
    const auto scene = [&]() -> std::pair<double, double> {
        auto session = std::make_unique<Session>(QUrl(QStringLiteral("http://127.0.0.1:9")));
        std::function<void()> pending;
        session->chat->setDeltaFlushScheduler(
            [&pending](std::function<void()> flush) { pending = std::move(flush); });
        auto dayState = session->services->makeDayStateStore();
        auto app = std::make_unique<AppStore>(session->today);
        auto host = std::make_unique<AppChatScreenHost>(app.get(), &session->services->clock());
        auto view = std::make_unique<ChatView>(session->services->chatScreens().makeScreenModel(
            {session->chat.get(), host.get(), dayState.get()}));
        view->resize(420, 800);
        view->show();
        const auto stream = [&](const QString& id, qsizetype count) {
            UIStreamEvent started;
            started.kind = UIStreamEvent::Kind::assistantMessageStarted;
            started.messageId = id;
            session->chat->applyStreamEvent(started, session->today);
            for (qsizetype i = 0; i < count; ++i) {
                UIStreamEvent delta;
                delta.kind = UIStreamEvent::Kind::textAppended;
                delta.messageId = id;
                delta.partId = id + QStringLiteral("-text");
                delta.delta = deltas[i];
                session->chat->applyStreamEvent(delta, session->today);
                if ((i + 1) % deltasPerFlush == 0 && pending) {
                    std::exchange(pending, {})();
                    QCoreApplication::processEvents();
                    QCoreApplication::processEvents();
                }
            }
            if (pending)
                std::exchange(pending, {})();
            UIStreamEvent finished;
            finished.kind = UIStreamEvent::Kind::messageFinished;
            finished.messageId = id;
            session->chat->applyStreamEvent(finished, session->today);
            view->list()->scrollToEnd();
            Session::settle(300);
        };
        // A short answer first, so that what the screen loads once (fonts,
        // glyphs, the row's widgets) is in the baseline.
        stream(QStringLiteral("warm-up"), std::min<qsizetype>(deltas.size(), 12));
        if (afterAScreenful) {
            qsizetype earlier = 0;
            qsizetype count = 0;
            while (count < deltas.size() && earlier < 4000)
                earlier += deltas[count++].size();
            stream(QStringLiteral("earlier"), count);
        }
        startPainterThreads();
        // Read as the app holds it, not trimmed first: the app never trims
        // its heap, so what it freed before and takes again is not growth.
        const double baseline = statusBytes("VmRSS");
        resetPeak();
        stream(QStringLiteral("answer"), deltas.size());
        const std::pair<double, double> growth{statusBytes("VmHWM") - baseline,
                                               statusBytes("VmRSS") - baseline};
        view.reset();
        host.reset();
        app.reset();
        dayState.reset();
        session.reset();
        malloc_trim(0);
        return growth;
    };
    double peakAbove = 0;
    double residentAbove = 0;
    double firstPeak = 0;
    double firstResident = 0;
    if (qEnvironmentVariableIsSet(kSceneInThisProcess)) {
        // The scene first in a fresh process, as an app's first long answer
        // comes, and then again: what the process loads once (glyphs, the
        // accessibility cache's room, what the first long column needs) is
        // in the second one's baseline.
        std::tie(firstPeak, firstResident) = scene();
        for (auto _ : state) {
            const auto [peak, resident] = scene();
            peakAbove += peak;
            residentAbove += resident;
        }
        printGrowth({peakAbove, residentAbove, firstPeak, firstResident});
        return;
    }
    // Each case runs in a process of its own. In one process, what the
    // cases before it freed (a long answer's worth, trimmed, in scattered
    // pieces) would decide how many pages a short answer's allocations
    // touch, and with them its figures.
    const QString name =
        QStringLiteral("BM_ChatViewShowsAnAnswerOfManyParagraphs/characters:%1/markdown:%2/"
                       "after_a_screenful:%3")
            .arg(state.range(0))
            .arg(state.range(1))
            .arg(state.range(2));
    for (auto _ : state) {
        const std::optional<QList<double>> growth = growthInAProcessOfItsOwn(name);
        if (!growth || growth->size() != 4) {
            state.SkipWithError("the case's own process gave no figures");
            return;
        }
        peakAbove += growth->at(0);
        residentAbove += growth->at(1);
        firstPeak += growth->at(2);
        firstResident += growth->at(3);
    }
    const double runs = double(std::max<benchmark::IterationCount>(1, state.iterations()));
    const double textMB = double(total) * 2 / (1024 * 1024);
    const double peakMB = peakAbove / runs / (1024 * 1024);
    const double residentMB = residentAbove / runs / (1024 * 1024);
    const double firstPeakMB = firstPeak / runs / (1024 * 1024);
    const double firstResidentMB = firstResident / runs / (1024 * 1024);
    state.counters["text_utf16_MB"] = textMB;
    state.counters["peak_above_baseline_MB"] = peakMB;
    state.counters["resident_after_MB"] = residentMB;
    state.counters["peak_per_text_size"] = peakMB / textMB;
    state.counters["resident_per_text_size"] = residentMB / textMB;
    state.counters["first_peak_per_text_size"] = firstPeakMB / textMB;
    state.counters["first_resident_per_text_size"] = firstResidentMB / textMB;
    std::printf("chat screen, %s answer of %lld characters (%.2f MB as UTF-16)%s: peak %.2f MB "
                "above the baseline (%.1f times), resident after %.2f MB (%.1f times); the "
                "first in its process: peak %.2f MB (%.1f times), resident after %.2f MB (%.1f "
                "times); goal: at most 4 times\n",
                markdown ? "markdown" : "plain", static_cast<long long>(total), textMB,
                afterAScreenful ? " after a screenful" : "", peakMB, peakMB / textMB, residentMB,
                residentMB / textMB, firstPeakMB, firstPeakMB / textMB, firstResidentMB,
                firstResidentMB / textMB);
    std::fflush(stdout);
}
BENCHMARK(BM_ChatViewShowsAnAnswerOfManyParagraphs)
    ->ArgsProduct({{10'000, 100'000, 500'000}, {0, 1}, {0, 1}})
    ->ArgNames({"characters", "markdown", "after_a_screenful"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// The deltas of the long answers of the window's benchmark, taken in turn.
QStringList windowAnswerDeltas(int shape) {
    switch (shape) {
    case 0: // plain, a paragraph about every 200 characters
        return {QStringLiteral("Two eggs on toast with spinach, "),
                QStringLiteral("about 350 kcal. Then oats with berries, "),
                QStringLiteral("about 300 kcal, and a coffee. "),
                QStringLiteral("Lunch was rice and beans, "),
                QStringLiteral("a bowl of about 600 kcal, "),
                QStringLiteral("and an apple after it.\n\n")};
    case 1: { // markdown: bold and code in every delta, a paragraph every 100 deltas
        QStringList deltas(100, QStringLiteral("**oats** with `milk` "));
        deltas.last() += QStringLiteral("\n\n");
        return deltas;
    }
    default: // lists and links: bold, italics, code, links, strike-through, "- " lines
        return {QStringLiteral("**Two eggs** on _toast_ with `spinach`, "),
                QStringLiteral("about [350 kcal](https://example.com/eggs). "),
                QStringLiteral("\n- **Oats** with *berries*, 300 kcal"),
                QStringLiteral("\n- `Coffee`, ~~sugar~~ none, 5 kcal\n"),
                QStringLiteral("Then ***lunch***: rice and beans, "),
                QStringLiteral("about 600 kcal in all.\n\n")};
    }
}

const char* windowAnswerShapeName(int shape) {
    return shape == 0 ? "plain" : shape == 1 ? "markdown" : "lists-and-links";
}

// The event stream of one answer of at least `characters` characters made of
// `deltas` in turn, and its characters.
std::pair<std::string, qsizetype> answerStream(const std::string& messageId,
                                               const QStringList& deltas, qsizetype characters) {
    std::string body = "data: {\"type\":\"start\",\"messageId\":\"" + messageId +
                       "\"}\n\n"
                       "data: {\"type\":\"start-step\"}\n\n"
                       "data: {\"type\":\"text-start\",\"id\":\"0\"}\n\n";
    qsizetype total = 0;
    for (qsizetype i = 0; total < characters; ++i) {
        const QString& delta = deltas[i % deltas.size()];
        total += delta.size();
        const QJsonObject event{{QStringLiteral("type"), QStringLiteral("text-delta")},
                                {QStringLiteral("id"), QStringLiteral("0")},
                                {QStringLiteral("delta"), delta}};
        body +=
            "data: " + QJsonDocument(event).toJson(QJsonDocument::Compact).toStdString() + "\n\n";
    }
    body += "data: {\"type\":\"text-end\",\"id\":\"0\"}\n\n"
            "data: {\"type\":\"finish-step\"}\n\n"
            "data: {\"type\":\"finish\"}\n\ndata: [DONE]\n\n";
    return {body, total};
}

// A long answer as people get it in the app: the shown window of a signed-in
// user who has finished onboarding sends a message, and the answer, of
// `range(0)` characters in the shape `range(1)` (0 plain, 1 markdown, 2 lists
// and links), comes from a backend on loopback in about 150 pieces 40 ms
// apart, through the stream's reader, the chat store's batches and the
// window's chat. Reports the whole process's resident growth during and
// after the first answer in a fresh process, and the same for a second
// answer after it, each above what the process held just before it and
// against the size of the answer's text in memory (two bytes a character),
// with the part of what the first keeps that is pages of files (code and
// fonts used for the first time, which the system can read again rather
// than keep), and the growth as the window is then made narrower, which
// measures both answers again at a new width. Goal: all within 4 times.
void BM_LongAnswerMemoryInTheWindow(benchmark::State& state) {
    ensureBenchApplication();
    const auto characters = qsizetype(state.range(0));
    const auto shape = int(state.range(1));
    const QStringList deltas = windowAnswerDeltas(shape);
    const auto [firstStream, total] = answerStream("answer-1", deltas, characters);
    if (qEnvironmentVariableIsSet(kSceneInThisProcess)) {
        constexpr int kPieces = 150;
        const std::size_t piece = std::max<std::size_t>(1024, firstStream.size() / kPieces);
        AnswerServer server({firstStream, answerStream("answer-2", deltas, characters).first},
                            piece, std::chrono::milliseconds(40));
        QTemporaryDir home;
        useHomeIn(home.path());
        {
            AppServices seeding(server.origin());
            seeding.keychain().save(SessionPayload{QStringLiteral("tok"), QStringLiteral("u1"),
                                                   std::nullopt, std::nullopt, std::nullopt});
            seeding.onboarding().finish();
        }
        AppServices services(server.origin());
        KolvaneWindow window(services);
        window.setWindowState(Qt::WindowNoState);
        window.resize(1100, 760);
        bool shell = false;
        QObject::connect(window.contentView(), &ContentView::contentPainted,
                         [&shell](ContentModel::Content content) {
                             shell = shell || content == ContentModel::Content::shell;
                         });
        window.show();
        QElapsedTimer waited;
        waited.start();
        while (!shell && waited.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        ChatShellModel* model = window.contentView()->shellModel();
        if (!model) {
            state.SkipWithError("the chat shell was not shown");
            return;
        }
        ChatStreamingStore& chat = model->chat();
        const QString today = DayKey::fromInstant(services.clock().now());
        Session::settle(1000);
        startPainterThreads();
        const auto answered = [&](const QString& id) {
            if (chat.inFlight() || chat.streamingDate())
                return false;
            const QList<UIMessage> messages = chat.messagesByDate().value(today);
            return std::any_of(messages.cbegin(), messages.cend(),
                               [&id](const UIMessage& message) { return message.id == id; });
        };
        QList<double> figures;
        for (auto _ : state) {
            for (const QString& id : {QStringLiteral("answer-1"), QStringLiteral("answer-2")}) {
                // Read as the app holds it, not trimmed first.
                const double baseline = statusBytes("VmRSS");
                const double fileBaseline = statusBytes("RssFile");
                ResidentPeak peak;
                chat.send(QStringLiteral("What did I eat?"), {});
                waited.restart();
                while (!answered(id) && waited.elapsed() < 120000)
                    peak.pump(5);
                if (!answered(id)) {
                    state.SkipWithError("the answer did not come");
                    return;
                }
                // What the answer's end sets off (its row measured and drawn
                // finished, the day's reload, the app's rest after a turn)
                // has passed.
                peak.pump(2000);
                // Of what it keeps, the pages mapped from files: code run for
                // the first time and the glyphs read from the font files.
                figures << peak.peak() - baseline << statusBytes("VmRSS") - baseline
                        << statusBytes("RssFile") - fileBaseline;
            }
            // The window made narrower once both answers are in: the chat
            // measures and places the answers again at the new width.
            const double baseline = statusBytes("VmRSS");
            ResidentPeak peak;
            window.resize(window.width() - 60, window.height());
            peak.pump(1500);
            figures << peak.peak() - baseline << statusBytes("VmRSS") - baseline;
        }
        printGrowth(figures);
        return;
    }
    const QString name = QStringLiteral("BM_LongAnswerMemoryInTheWindow/characters:%1/shape:%2")
                             .arg(state.range(0))
                             .arg(state.range(1));
    // Each answer's peak, what it keeps and the part of that from files,
    // then the narrower window's peak and what it keeps.
    QList<double> sums(8, 0.0);
    for (auto _ : state) {
        const std::optional<QList<double>> growth = growthInAProcessOfItsOwn(name);
        if (!growth || growth->size() != sums.size()) {
            state.SkipWithError("the case's own process gave no figures");
            return;
        }
        for (qsizetype i = 0; i < sums.size(); ++i)
            sums[i] += growth->at(i);
    }
    const double firstKeptFromFiles = sums[2];
    sums.remove(5);
    sums.remove(2);
    const double runs = double(std::max<benchmark::IterationCount>(1, state.iterations()));
    const double textMB = double(total) * 2 / (1024 * 1024);
    QList<double> ratios;
    for (const double sum : sums)
        ratios.append(sum / runs / (1024 * 1024) / textMB);
    const bool withinGoal =
        std::all_of(ratios.cbegin(), ratios.cend(), [](double ratio) { return ratio <= 4; });
    state.counters["text_utf16_MB"] = textMB;
    state.counters["first_peak_per_text_size"] = ratios[0];
    state.counters["first_resident_per_text_size"] = ratios[1];
    state.counters["second_peak_per_text_size"] = ratios[2];
    state.counters["second_resident_per_text_size"] = ratios[3];
    state.counters["narrower_peak_per_text_size"] = ratios[4];
    state.counters["narrower_resident_per_text_size"] = ratios[5];
    state.counters["first_resident_from_files_per_text_size"] =
        firstKeptFromFiles / runs / (1024 * 1024) / textMB;
    state.counters["within_goal"] = withinGoal ? 1 : 0;
    std::printf("app window, %s answer of %lld characters (%.2f MB as UTF-16): the first in a "
                "fresh process peaks %.2f MB above its baseline (%.1f times) and keeps %.2f MB "
                "(%.1f times), %.2f MB of it pages of files (code and fonts used for the first "
                "time); the second peaks %.2f MB (%.1f times) and keeps %.2f MB (%.1f "
                "times); a narrower window then peaks %.2f MB (%.1f times) and keeps %.2f MB "
                "(%.1f times); goal: at most 4 times: %s\n",
                windowAnswerShapeName(shape), static_cast<long long>(total), textMB,
                sums[0] / runs / (1024 * 1024), ratios[0], sums[1] / runs / (1024 * 1024),
                ratios[1], firstKeptFromFiles / runs / (1024 * 1024),
                sums[2] / runs / (1024 * 1024), ratios[2], sums[3] / runs / (1024 * 1024),
                ratios[3], sums[4] / runs / (1024 * 1024), ratios[4],
                sums[5] / runs / (1024 * 1024), ratios[5], withinGoal ? "met" : "MISSED");
    std::fflush(stdout);
}
BENCHMARK(BM_LongAnswerMemoryInTheWindow)
    ->ArgsProduct({{10'000, 100'000, 500'000}, {0, 1, 2}})
    ->ArgNames({"characters", "shape"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

} // namespace
