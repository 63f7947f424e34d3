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
#include "chat/views/MarkdownText.h"
#include "chat/views/MarkdownTextRun.h"
#include "day/DayKey.h"
#include "day/DayStateStore.h"
#include "net/KeychainStore.h"
#include "net/SessionPayload.h"
#include "onboarding/OnboardingCoordinator.h"

#include <QAbstractTextDocumentLayout>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>

#if defined(KOLVANE_BENCH_XCB)
#include <xcb/xcb.h>
#endif

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>
#include <vector>

namespace {

// The main thread's cost of one delta flush of a long answer on the chat
// screen, when the answer has reached 10,000, 100,000 and 500,000
// characters: the flush and the events it leaves (the row's layout and
// paint, waited for until the list is painted), each flush adding 20
// deltas. Three answers: plain text with a paragraph break about every 400
// characters; a markdown-heavy one with a bold run and an inline-code run in
// every delta and a new paragraph every 100 deltas; and paragraphs of about
// 300 characters with bold, italics, code, links and bullet lists. The cost
// should not grow with the answer: finished paragraphs are laid out once,
// and only the growing one is measured.
struct AnswerShape {
    const char* name;
    // The deltas, taken in turn.
    QStringList deltas;
    // Every this many deltas, a paragraph break is added (0: none).
    int deltasPerParagraph;
};

constexpr int kDeltasPerFlush = 20;
constexpr int kMeasuredFlushes = 60;
constexpr int kWarmUpFlushes = 5;

// The main thread's own CPU time: on a machine busy with other work, the
// wall clock also counts the time other processes held the core.
qint64 threadCpuNs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

struct FlushCost {
    double wallMs = 0;
    double cpuMs = 0;
    // How many of the measured flushes reached the screen: the list's
    // viewport was painted after them within the time measured.
    int painted = 0;
    // The paragraph documents built whole (not grown) per measured flush.
    double builds = 0;
    // The characters the paragraphs' documents laid out, per character the
    // measured flushes added (markup included).
    double laidOutPerAdded = 0;
};

// Counts the paint events of a widget.
class PaintCounter : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            ++paints;
        return QObject::eventFilter(watched, event);
    }
};

// Waits until the display server has handled what the app sent it (the
// frame a flush painted, put from the backing store), so that the time
// measured covers the frame reaching the display and not only its painting.
// Does nothing offscreen, where the backing store is the end of the line.
void waitForTheDisplay() {
#if defined(KOLVANE_BENCH_XCB)
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (xcb_connection_t* connection = x11 ? x11->connection() : nullptr)
        std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
#endif
}

void settle(int ms) {
    QElapsedTimer wait;
    wait.start();
    while (wait.elapsed() < ms)
        QCoreApplication::processEvents();
}

// What the measuring loop streams an answer into: `add` takes a delta,
// `flush` hands the deltas taken since the last one on, `showEnd` brings the
// foot of the answer into sight, and a flush has reached the screen once
// `painted` was painted after it.
struct Stream {
    QWidget* painted = nullptr;
    std::function<void(const QString&)> add;
    std::function<void()> flush;
    std::function<void()> showEnd;
};

// Milliseconds per flush at each of `sizes`, for one answer of `shape`
// streamed into each of `streams` in step: every stream takes the same
// deltas, and each measured flush is timed in each stream in turn, so that
// what the machine does meanwhile weighs on all of them alike. The first
// stream is timed last: what its flush leaves for the event loop falls in
// its own next flush, as it would with no stream beside it.
QList<QList<FlushCost>> measureFlushes(const QList<Stream>& streams, const AnswerShape& shape,
                                       const QList<int>& sizes) {
    settle(200);
    std::vector<std::unique_ptr<PaintCounter>> painted;
    for (const Stream& stream : streams) {
        painted.push_back(std::make_unique<PaintCounter>());
        stream.painted->installEventFilter(painted.back().get());
    }

    qint64 characters = 0;
    int deltas = 0;
    const auto addDelta = [&] {
        QString delta = shape.deltas[deltas % shape.deltas.size()];
        ++deltas;
        if (shape.deltasPerParagraph > 0 && deltas % shape.deltasPerParagraph == 0)
            delta += QStringLiteral("\n\n");
        characters += delta.size();
        for (const Stream& stream : streams)
            stream.add(delta);
    };
    const auto flushAll = [&] {
        for (const Stream& stream : streams)
            stream.flush();
    };

    QList<QList<FlushCost>> costs(streams.size());
    for (const int size : sizes) {
        // Up to the size in one go, laid out and drawn once.
        while (characters < size)
            addDelta();
        flushAll();
        settle(50);
        for (const Stream& stream : streams)
            stream.showEnd();
        settle(50);
        // A few flushes unmeasured, so that what the first flushes of a new
        // size load once (the glyphs of a font not drawn yet) is not counted.
        for (int i = 0; i < kWarmUpFlushes; ++i) {
            for (int d = 0; d < kDeltasPerFlush; ++d)
                addDelta();
            flushAll();
            settle(5);
        }
        QList<FlushCost> totals(streams.size());
        qint64 added = 0;
        for (int i = 0; i < kMeasuredFlushes; ++i) {
            const qint64 charactersBefore = characters;
            for (int d = 0; d < kDeltasPerFlush; ++d)
                addDelta();
            added += characters - charactersBefore;
            for (qsizetype n = 0; n < streams.size(); ++n) {
                const qsizetype s = streams.size() - 1 - n;
                PaintCounter& counter = *painted[size_t(s)];
                const quint64 buildsBefore = MarkdownText::documentBuildCount();
                const quint64 laidOutBefore = MarkdownText::laidOutCharacterCount();
                QElapsedTimer timer;
                timer.start();
                const qint64 cpuStart = threadCpuNs();
                const int paintsBefore = counter.paints;
                streams[s].flush();
                // The flush's layout and paint: events are handled until
                // the widget has been painted again (or a few passes found
                // nothing more to do).
                for (int pass = 0; pass < 8 && counter.paints == paintsBefore; ++pass)
                    QCoreApplication::processEvents();
                QCoreApplication::processEvents();
                waitForTheDisplay();
                totals[s].cpuMs += (threadCpuNs() - cpuStart) / 1e6;
                totals[s].wallMs += timer.nsecsElapsed() / 1e6;
                totals[s].painted += counter.paints > paintsBefore ? 1 : 0;
                totals[s].builds += double(MarkdownText::documentBuildCount() - buildsBefore);
                totals[s].laidOutPerAdded +=
                    double(MarkdownText::laidOutCharacterCount() - laidOutBefore);
            }
        }
        for (qsizetype s = 0; s < streams.size(); ++s) {
            const FlushCost& total = totals[s];
            costs[s].append({total.wallMs / kMeasuredFlushes, total.cpuMs / kMeasuredFlushes,
                             total.painted, total.builds / kMeasuredFlushes,
                             total.laidOutPerAdded / double(std::max<qint64>(1, added))});
        }
    }
    for (size_t s = 0; s < painted.size(); ++s)
        streams[qsizetype(s)].painted->removeEventFilter(painted[s].get());
    return costs;
}

// The font, text width and viewport an answer is drawn in, for the bare
// case to draw in the same.
struct Face {
    QFont font;
    int textWidth = 0;
    QSize viewport;
};

// The face of the answer shown in `list`: its paragraphs' runs are as wide
// as its text.
Face faceOf(const ChatMessageList* list) {
    Face face;
    face.viewport = list->viewport()->size();
    for (const MarkdownTextRun* run : list->findChildren<MarkdownTextRun*>()) {
        if (run->isVisible() && run->width() > face.textWidth) {
            face.textWidth = run->width();
            face.font = run->font();
        }
    }
    return face;
}

// The floor: the least a bare Qt program does with the same flushes. One
// document at the answer's text width, in its font, takes each flush's text
// (read as markdown by Qt) in a block of its own, so that its layout covers
// the new text alone, and is drawn at its foot: the rows above scrolled as
// they are, the new rows painted. Its face is the answer's, read when it
// first flushes (after the answer has).
class BareAnswer : public QWidget {
public:
    explicit BareAnswer(std::function<Face()> face)
        : m_face(std::move(face)) {
        m_document.setDocumentMargin(0);
        m_document.setUndoRedoEnabled(false);
        m_read.setUndoRedoEnabled(false);
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

    void add(const QString& delta) { m_pending += delta; }
    void flush() {
        if (m_pending.isEmpty())
            return;
        if (m_face) {
            const Face face = std::exchange(m_face, {})();
            m_document.setDefaultFont(face.font);
            m_document.setTextWidth(face.textWidth);
            resize(face.viewport);
        }
        // The new block starts at the foot of the old text.
        const qreal oldHeight = m_document.size().height();
        QTextCursor cursor(&m_document);
        cursor.movePosition(QTextCursor::End);
        if (!m_document.isEmpty())
            cursor.insertBlock();
        // Read in one edit: Qt's reader, left to itself, lays its text out
        // again at every span it adds.
        QTextCursor reading(&m_read);
        reading.beginEditBlock();
        m_read.setMarkdown(std::exchange(m_pending, {}));
        reading.endEditBlock();
        cursor.insertFragment(QTextDocumentFragment(&m_read));
        const qreal newHeight = m_document.size().height();
        const int scrolled = int(std::round(newHeight - oldHeight));
        if (scrolled != 0 && oldHeight > height())
            scroll(0, -scrolled);
        update(QRect(0, int(oldHeight - offset()) - 1, width(), height()));
    }
    void showEnd() { update(); }
    bool hasFace() const { return !m_face && m_document.textWidth() > 0; }

protected:
    void paintEvent(QPaintEvent* event) override {
        QPainter painter(this);
        painter.fillRect(event->rect(), palette().window());
        painter.translate(0, -offset());
        m_document.drawContents(&painter, QRectF(event->rect()).translated(0, offset()));
    }

private:
    qreal offset() const { return std::max(0.0, m_document.size().height() - height()); }

    std::function<Face()> m_face;
    QTextDocument m_document;
    // Where each flush's text is read.
    QTextDocument m_read;
    QString m_pending;
};

// The answer streamed by `chat` into the shown `list`, the flushes as the
// chat store schedules them, and beside it the bare case in a window of its
// own next to the list's: the costs of the answer, then of the floor.
QList<QList<FlushCost>> measureAnswer(ChatStreamingStore* chat, ChatMessageList* list,
                                      const QString& today, const AnswerShape& shape,
                                      const QList<int>& sizes) {
    const QString id = QStringLiteral("answer-%1").arg(QLatin1String(shape.name));
    std::function<void()> pending;
    chat->setDeltaFlushScheduler([&](std::function<void()> flush) { pending = std::move(flush); });
    UIStreamEvent started;
    started.kind = UIStreamEvent::Kind::assistantMessageStarted;
    started.messageId = id;
    chat->applyStreamEvent(started, today);
    Stream answer;
    answer.painted = list->viewport();
    answer.add = [&](const QString& text) {
        UIStreamEvent delta;
        delta.kind = UIStreamEvent::Kind::textAppended;
        delta.messageId = id;
        delta.partId = QStringLiteral("t-") + id;
        delta.delta = text;
        chat->applyStreamEvent(delta, today);
    };
    answer.flush = [&] {
        if (pending)
            std::exchange(pending, {})();
    };
    answer.showEnd = [list] { list->scrollToEnd(); };
    BareAnswer bare([list] { return faceOf(list); });
    bare.move(list->window()->frameGeometry().topRight() + QPoint(20, 0));
    bare.show();
    Stream floor;
    floor.painted = &bare;
    floor.add = [&bare](const QString& text) { bare.add(text); };
    floor.flush = [&bare] { bare.flush(); };
    floor.showEnd = [&bare] { bare.showEnd(); };
    QList<QList<FlushCost>> costs = measureFlushes({answer, floor}, shape, sizes);
    if (!bare.hasFace())
        costs.clear();
    bare.hide();
    chat->setDeltaFlushScheduler({});
    return costs;
}

// The chat screen alone, on an otherwise empty day.
QList<QList<FlushCost>> flushCosts(AppServices& services, const QString& today,
                                   const AnswerShape& shape, const QList<int>& sizes) {
    auto chat = services.makeChatStreamingStore();
    auto dayState = services.makeDayStateStore();
    AppStore app(today);
    chat->selectDate(today);
    AppChatScreenHost host(&app, &services.clock());
    ChatView view(services.chatScreens().makeScreenModel({chat.get(), &host, dayState.get()}));
    view.resize(420, 800);
    view.show();
    const QList<QList<FlushCost>> costs =
        measureAnswer(chat.get(), view.list(), today, shape, sizes);
    view.hide();
    return costs;
}

// The costs of an answer and of the floor beside it; none when the answer
// was not shown.
using Measure = std::function<QList<QList<FlushCost>>(
    const QString& today, const AnswerShape& shape, const QList<int>& sizes)>;

// Runs `measure` over the three answers and reports the costs, as `where`,
// each answer measured in step with the bare case in the same font, width
// and viewport: the floor that the app's figures are read against.
void reportFlushCosts(benchmark::State& state, const char* where, const QString& today,
                      const Measure& measure) {
    const QList<int> sizes = {10'000, 100'000, 500'000};
    const QList<AnswerShape> shapes = {
        {"plain", {QStringLiteral("Two eggs and toast, ")}, 20},
        {"markdown", {QStringLiteral("**oats** with `milk` ")}, 100},
        {"lists-and-links",
         {QStringLiteral("**Two eggs** on _toast_ with `spinach`, "),
          QStringLiteral("about [350 kcal](https://example.com/eggs). "),
          QStringLiteral("\n- **Oats** with *berries*, 300 kcal"),
          QStringLiteral("\n- `Coffee`, ~~sugar~~ none, 5 kcal\n"),
          QStringLiteral("Then ***lunch***: rice and beans, "),
          QStringLiteral("about 600 kcal in all.\n\n")},
         0}};
    int painted = 0;
    QList<QList<FlushCost>> totals(shapes.size(), QList<FlushCost>(sizes.size()));
    QList<QList<FlushCost>> floors = totals;
    int runs = 0;
    const auto add = [&sizes](QList<FlushCost>& to, const QList<FlushCost>& costs) {
        for (qsizetype i = 0; i < sizes.size(); ++i) {
            to[i].wallMs += costs[i].wallMs;
            to[i].cpuMs += costs[i].cpuMs;
            to[i].builds += costs[i].builds;
            to[i].laidOutPerAdded += costs[i].laidOutPerAdded;
        }
    };
    for (auto _ : state) {
        for (qsizetype s = 0; s < shapes.size(); ++s) {
            const QList<QList<FlushCost>> costs = measure(today, shapes[s], sizes);
            if (costs.size() != 2 || costs[0].size() != sizes.size()) {
                state.SkipWithError("the chat screen was not shown");
                return;
            }
            add(totals[s], costs[0]);
            for (const FlushCost& cost : costs[0])
                painted += cost.painted;
            add(floors[s], costs[1]);
        }
        ++runs;
    }
    state.counters["painted_flushes_share"] =
        double(painted) /
        double(std::max(1, runs) * kMeasuredFlushes * int(shapes.size() * sizes.size()));
    for (qsizetype s = 0; s < shapes.size(); ++s) {
        const std::string name = shapes[s].name;
        QList<double> ms;
        QList<double> cpu;
        QList<double> perFloor;
        for (qsizetype i = 0; i < sizes.size(); ++i) {
            ms.append(totals[s][i].wallMs / std::max(1, runs));
            cpu.append(totals[s][i].cpuMs / std::max(1, runs));
            const double floor = floors[s][i].wallMs / std::max(1, runs);
            perFloor.append(floor > 0 ? ms.last() / floor : 0);
            const std::string at = "_at_" + std::to_string(sizes[i] / 1000) + "k";
            state.counters[name + "_ms" + at] = ms.last();
            state.counters[name + "_cpu_ms" + at] = cpu.last();
            state.counters[name + "_floor_ms" + at] = floor;
            state.counters[name + "_per_floor" + at] = perFloor.last();
            state.counters[name + "_builds_per_flush" + at] =
                totals[s][i].builds / std::max(1, runs);
            state.counters[name + "_laid_out_per_added" + at] =
                totals[s][i].laidOutPerAdded / std::max(1, runs);
        }
        const double growth = ms.first() > 0 ? ms.last() / ms.first() : 0;
        const double cpuGrowth = cpu.first() > 0 ? cpu.last() / cpu.first() : 0;
        state.counters[name + "_500k_per_10k"] = growth;
        state.counters[name + "_cpu_500k_per_10k"] = cpuGrowth;
        const bool met =
            std::all_of(ms.cbegin(), ms.cend(), [](double m) { return m <= 2; }) && growth <= 1.5;
        std::printf("%s: flush with its layout and paint, %s answer: %.2f ms at 10k characters, "
                    "%.2f ms at 100k, %.2f ms at 500k (500k / 10k = %.2f; goal: each at most 2 "
                    "ms, ratio at most 1.5: %s); main-thread CPU time %.2f, %.2f, %.2f ms "
                    "(%.2f); paragraph documents built whole per flush %.2f, %.2f, %.2f; "
                    "characters laid out per character added %.2f, %.2f, %.2f\n",
                    where, shapes[s].name, ms[0], ms[1], ms[2], growth, met ? "met" : "MISSED",
                    cpu[0], cpu[1], cpu[2], cpuGrowth, totals[s][0].builds / std::max(1, runs),
                    totals[s][1].builds / std::max(1, runs),
                    totals[s][2].builds / std::max(1, runs),
                    totals[s][0].laidOutPerAdded / std::max(1, runs),
                    totals[s][1].laidOutPerAdded / std::max(1, runs),
                    totals[s][2].laidOutPerAdded / std::max(1, runs));
        const bool nearFloor =
            std::all_of(perFloor.cbegin(), perFloor.cend(), [](double r) { return r <= 1.5; });
        std::printf("%s: bare Qt floor, %s answer: %.2f, %.2f, %.2f ms; app / floor = %.2f, "
                    "%.2f, %.2f (goal: each at most 1.5: %s)\n",
                    where, shapes[s].name, floors[s][0].wallMs / std::max(1, runs),
                    floors[s][1].wallMs / std::max(1, runs),
                    floors[s][2].wallMs / std::max(1, runs), perFloor[0], perFloor[1], perFloor[2],
                    nearFloor ? "met" : "MISSED");
    }
    std::printf("flushes painted within the time measured: %d of %d\n", painted,
                std::max(1, runs) * kMeasuredFlushes * int(shapes.size() * sizes.size()));
    std::fflush(stdout);
}

void useHome(const QTemporaryDir& home) {
    useHomeIn(home.path());
}

void BM_LongAnswerFlush(benchmark::State& state) {
    ensureBenchApplication();
    QTemporaryDir home;
    useHome(home);
    AppServices services(QUrl(QStringLiteral("http://127.0.0.1:9")));
    reportFlushCosts(state, "chat screen", DayKey::fromInstant(services.clock().now()),
                     [&](const QString& today, const AnswerShape& shape, const QList<int>& sizes) {
                         return flushCosts(services, today, shape, sizes);
                     });
}
BENCHMARK(BM_LongAnswerFlush)->Unit(benchmark::kMillisecond)->Iterations(1);

// Set in the process that the window case runs in on the display.
constexpr char kOnTheDisplay[] = "KOLVANE_BENCH_FLUSH_ON_THE_DISPLAY";
constexpr char kCounterLine[] = "counter:";

// Runs the window case again in a process of its own on the X display
// named by DISPLAY, passing its lines on and taking its counters over.
// False when it could not run there.
bool runOnTheDisplay(benchmark::State& state) {
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kOnTheDisplay), QStringLiteral("1"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    process.setProcessEnvironment(environment);
    process.start(QCoreApplication::applicationFilePath(),
                  {QStringLiteral("--benchmark_filter=^BM_LongAnswerFlushInTheWindow(/|$)")});
    if (!process.waitForStarted(10000) || !process.waitForFinished(600000) ||
        process.exitCode() != 0) {
        process.kill();
        process.waitForFinished();
        return false;
    }
    const QRegularExpression counter(
        QStringLiteral("^%1 (\\S+) (\\S+)$").arg(QString::fromLatin1(kCounterLine)));
    bool any = false;
    for (const QString& line : QString::fromUtf8(process.readAllStandardOutput()).split(u'\n')) {
        const QRegularExpressionMatch match = counter.match(line);
        if (match.hasMatch()) {
            state.counters[match.captured(1).toStdString()] = match.captured(2).toDouble();
            any = true;
        } else if (line.contains(QLatin1String("app window")) || line.startsWith(u"flushes")) {
            std::printf("%s\n", qPrintable(line));
        }
    }
    std::fflush(stdout);
    return any;
}

// The same in the whole app: the shown window of a signed-in user who has
// finished onboarding, whose chat takes the answers. On an X display when
// there is one (DISPLAY set), as the app runs: in a process of its own on
// xcb, each flush measured until the display server has taken the frame it
// painted. Offscreen otherwise, which sends nothing to a display.
void BM_LongAnswerFlushInTheWindow(benchmark::State& state) {
    ensureBenchApplication();
    const QString platform = QGuiApplication::platformName();
    if (platform == u"offscreen" && !qEnvironmentVariableIsEmpty("DISPLAY") &&
        !qEnvironmentVariableIsSet(kOnTheDisplay)) {
        for (auto _ : state) {
            if (!runOnTheDisplay(state)) {
                state.SkipWithError("the window could not be shown on the X display");
                return;
            }
        }
        state.SetLabel("xcb");
        return;
    }
    state.SetLabel(platform.toStdString());
    QTemporaryDir home;
    useHome(home);
    {
        AppServices seeding(QUrl(QStringLiteral("http://127.0.0.1:9")));
        seeding.keychain().save(SessionPayload{QStringLiteral("tok"), QStringLiteral("u1"),
                                               std::nullopt, std::nullopt, std::nullopt});
        seeding.onboarding().finish();
    }
    AppServices services(QUrl(QStringLiteral("http://127.0.0.1:9")));
    KolvaneWindow window(services);
    // At the first size it takes on a desktop screen (the offscreen screen
    // is smaller than that).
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
    const std::string where = "app window on " + platform.toStdString();
    reportFlushCosts(state, where.c_str(), DayKey::fromInstant(services.clock().now()),
                     [&](const QString& today, const AnswerShape& shape, const QList<int>& sizes) {
                         ChatShellModel* model = window.contentView()->shellModel();
                         auto* list = window.findChild<ChatMessageList*>();
                         if (!model || !list || !list->isVisible())
                             return QList<QList<FlushCost>>{};
                         return measureAnswer(&model->chat(), list, today, shape, sizes);
                     });
    // Read by the benchmark's own process when this one runs on the display.
    if (qEnvironmentVariableIsSet(kOnTheDisplay)) {
        for (const auto& [name, value] : state.counters)
            std::printf("%s %s %.6g\n", kCounterLine, name.c_str(), double(value));
        std::fflush(stdout);
    }
}
BENCHMARK(BM_LongAnswerFlushInTheWindow)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
