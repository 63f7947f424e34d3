#include "BenchApplication.h"
#include "app/AppServices.h"
#include "app/state/AppChatScreenHost.h"
#include "app/state/AppStore.h"
#include "chat/ChatScreenModel.h"
#include "chat/ChatScreens.h"
#include "chat/ChatStreamingStore.h"
#include "chat/views/ChatMessageList.h"
#include "chat/views/ChatView.h"
#include "chat/views/MessageBubble.h"
#include "day/DayKey.h"
#include "day/DayStateStore.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// Opens the chat screen on a day of 1,000 messages and streams a 2,000-delta
// answer into it, flushed every 20 deltas as the store's 50 ms timer would
// during a fast stream, letting the screen paint after each flush. Reports
// the time from building the screen to its first painted frame, how many
// rows were drawn again per flush (the list draws only the streaming row
// again) and how many rows had widgets.
void BM_ChatScreenOpenAndStream(benchmark::State& state) {
    ensureBenchApplication();
    QTemporaryDir home;
    useHomeIn(home.path());
    AppServices services(QUrl(QStringLiteral("http://127.0.0.1:9")));
    const QString today = DayKey::fromInstant(services.clock().now());
    constexpr int kMessages = 1000;
    constexpr int kDeltas = 2000;
    constexpr int kDeltasPerFlush = 20;

    double firstPaintMs = 0;
    double rowsPerFlush = 0;
    double builtRows = 0;
    int runs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto chat = services.makeChatStreamingStore();
        auto dayState = services.makeDayStateStore();
        AppStore app(today);
        chat->selectDate(today);
        for (int i = 0; i < kMessages; ++i)
            chat->appendMessage(
                UIMessage{QStringLiteral("m%1").arg(i),
                          i % 2 ? UIMessage::Role::assistant : UIMessage::Role::user,
                          {UIMessage::Part::text(
                              QStringLiteral("t%1").arg(i),
                              QStringLiteral("Message %1 of the day, long enough to wrap onto a "
                                             "second line in a narrow chat column.")
                                  .arg(i))}},
                today);
        std::function<void()> pending;
        chat->setDeltaFlushScheduler(
            [&](std::function<void()> flush) { pending = std::move(flush); });
        state.ResumeTiming();

        QElapsedTimer timer;
        timer.start();
        AppChatScreenHost host(&app, &services.clock());
        ChatView view(services.chatScreens().makeScreenModel({chat.get(), &host, dayState.get()}));
        view.resize(420, 800);
        view.show();
        while (view.list()->builtRows().isEmpty())
            QCoreApplication::processEvents();
        // The built rows reach the screen with the next paint.
        view.repaint();
        firstPaintMs += timer.nsecsElapsed() / 1e6;

        UIStreamEvent started;
        started.kind = UIStreamEvent::Kind::assistantMessageStarted;
        started.messageId = QStringLiteral("answer");
        chat->applyStreamEvent(started, today);
        state.PauseTiming();
        // Let the list finish laying out and settle at its end, where the
        // answer streams.
        auto settle = [](int ms) {
            QElapsedTimer wait;
            wait.start();
            while (wait.elapsed() < ms)
                QCoreApplication::processEvents();
        };
        settle(300);
        view.list()->scrollToEnd();
        settle(100);
        state.ResumeTiming();
        const quint64 streamStart = MessageBubble::renderCount();
        int flushes = 0;
        for (int i = 0; i < kDeltas; ++i) {
            UIStreamEvent delta;
            delta.kind = UIStreamEvent::Kind::textAppended;
            delta.messageId = QStringLiteral("answer");
            delta.partId = QStringLiteral("t-answer");
            delta.delta = QStringLiteral("egg ");
            chat->applyStreamEvent(delta, today);
            if ((i + 1) % kDeltasPerFlush == 0 && pending) {
                std::exchange(pending, {})();
                ++flushes;
                QCoreApplication::processEvents();
                QCoreApplication::processEvents();
            }
        }
        rowsPerFlush += double(MessageBubble::renderCount() - streamStart) / std::max(1, flushes);
        builtRows += double(view.list()->builtRows().size());
        ++runs;
        state.PauseTiming();
        view.hide();
        state.ResumeTiming();
    }
    state.counters["first_paint_ms"] = firstPaintMs / std::max(1, runs);
    state.counters["rows_drawn_per_flush"] = rowsPerFlush / std::max(1, runs);
    state.counters["rows_with_widgets"] = builtRows / std::max(1, runs);
}
BENCHMARK(BM_ChatScreenOpenAndStream)->Unit(benchmark::kMillisecond)->Iterations(3);

// The main thread's cost of one delta flush while an answer streams: the
// flush itself and the events it leaves (the row's layout and paint),
// measured on a day of 1,000 messages and, in the same run, on a day that
// holds only the answer. The two should cost about the same: a flush
// touches the streaming row and nothing that grows with the day. Reports
// the milliseconds per flush of each, their ratio, and the rows drawn and
// the screen's list-state updates per flush on the long day.
void BM_ChatDeltaFlush(benchmark::State& state) {
    ensureBenchApplication();
    QTemporaryDir home;
    useHomeIn(home.path());
    AppServices services(QUrl(QStringLiteral("http://127.0.0.1:9")));
    const QString today = DayKey::fromInstant(services.clock().now());
    constexpr int kFlushes = 100;
    constexpr int kDeltasPerFlush = 20;

    struct Measure {
        double msPerFlush = 0;
        double rowsPerFlush = 0;
        double listUpdatesPerFlush = 0;
        double storeMsPerFlush = 0;
    };
    auto measure = [&](int messages) {
        auto chat = services.makeChatStreamingStore();
        auto dayState = services.makeDayStateStore();
        AppStore app(today);
        chat->selectDate(today);
        for (int i = 0; i < messages; ++i)
            chat->appendMessage(
                UIMessage{QStringLiteral("m%1").arg(i),
                          i % 2 ? UIMessage::Role::assistant : UIMessage::Role::user,
                          {UIMessage::Part::text(
                              QStringLiteral("t%1").arg(i),
                              QStringLiteral("Message %1 of the day, long enough to wrap onto a "
                                             "second line in a narrow chat column.")
                                  .arg(i))}},
                today);
        std::function<void()> pending;
        chat->setDeltaFlushScheduler(
            [&](std::function<void()> flush) { pending = std::move(flush); });
        AppChatScreenHost host(&app, &services.clock());
        ChatView view(services.chatScreens().makeScreenModel({chat.get(), &host, dayState.get()}));
        view.resize(420, 800);
        view.show();
        auto settle = [](int ms) {
            QElapsedTimer wait;
            wait.start();
            while (wait.elapsed() < ms)
                QCoreApplication::processEvents();
        };
        UIStreamEvent started;
        started.kind = UIStreamEvent::Kind::assistantMessageStarted;
        started.messageId = QStringLiteral("answer");
        chat->applyStreamEvent(started, today);
        settle(300);
        view.list()->scrollToEnd();
        settle(100);
        int listUpdates = 0;
        QObject::connect(&view.model(), &ChatScreenModel::listStateChanged, [&] { ++listUpdates; });
        const quint64 rowsBefore = MessageBubble::renderCount();
        qint64 nanoseconds = 0;
        qint64 flushNanoseconds = 0;
        int flushes = 0;
        for (int i = 0; i < kFlushes * kDeltasPerFlush; ++i) {
            UIStreamEvent delta;
            delta.kind = UIStreamEvent::Kind::textAppended;
            delta.messageId = QStringLiteral("answer");
            delta.partId = QStringLiteral("t-answer");
            delta.delta = QStringLiteral("egg ");
            chat->applyStreamEvent(delta, today);
            if ((i + 1) % kDeltasPerFlush != 0 || !pending)
                continue;
            QElapsedTimer timer;
            timer.start();
            std::exchange(pending, {})();
            flushNanoseconds += timer.nsecsElapsed();
            // The row's layout is queued and its paint follows it.
            QCoreApplication::processEvents();
            QCoreApplication::processEvents();
            nanoseconds += timer.nsecsElapsed();
            ++flushes;
        }
        Measure result;
        const int n = std::max(1, flushes);
        result.msPerFlush = nanoseconds / 1e6 / n;
        result.storeMsPerFlush = flushNanoseconds / 1e6 / n;
        result.rowsPerFlush = double(MessageBubble::renderCount() - rowsBefore) / n;
        result.listUpdatesPerFlush = double(listUpdates) / n;
        view.hide();
        return result;
    };

    Measure longDay;
    Measure emptyDay;
    int runs = 0;
    for (auto _ : state) {
        const Measure a = measure(1000);
        const Measure b = measure(0);
        longDay.msPerFlush += a.msPerFlush;
        longDay.rowsPerFlush += a.rowsPerFlush;
        longDay.listUpdatesPerFlush += a.listUpdatesPerFlush;
        longDay.storeMsPerFlush += a.storeMsPerFlush;
        emptyDay.msPerFlush += b.msPerFlush;
        ++runs;
    }
    const int n = std::max(1, runs);
    state.counters["flush_ms_1000_messages"] = longDay.msPerFlush / n;
    state.counters["flush_ms_empty_day"] = emptyDay.msPerFlush / n;
    state.counters["ratio"] =
        emptyDay.msPerFlush > 0 ? longDay.msPerFlush / emptyDay.msPerFlush : 0;
    state.counters["rows_drawn_per_flush"] = longDay.rowsPerFlush / n;
    // Of the long day's flush: the part spent before the event loop ran
    // (the store, the day model and the row's redraw).
    state.counters["flush_call_ms_1000_messages"] = longDay.storeMsPerFlush / n;
    state.counters["list_updates_per_flush"] = longDay.listUpdatesPerFlush / n;
}
BENCHMARK(BM_ChatDeltaFlush)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
