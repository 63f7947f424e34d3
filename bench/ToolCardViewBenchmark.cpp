#include "BenchApplication.h"
#include "ToolCardStream.h"
#include "app/AppServices.h"
#include "app/state/AppChatScreenHost.h"
#include "app/state/AppStore.h"
#include "chat/ChatScreenModel.h"
#include "chat/ChatScreens.h"
#include "chat/ChatStreamReader.h"
#include "chat/ChatStreamingStore.h"
#include "chat/tools/views/AssistantPartRow.h"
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

// The same stream as BM_ToolCardStream, read by the chat's reader and applied
// to the chat store while the chat screen shows it in a window, the window
// handling its events after each 16 KiB piece as it would between network
// reads. Reports the time per card and how many part rows each event drew
// again: a change of one card draws that card's row alone (about one per
// event), not every card of the answer.
void BM_ToolCardStreamShown(benchmark::State& state) {
    ensureBenchApplication();
    QTemporaryDir home;
    useHomeIn(home.path());
    AppServices services(QUrl(QStringLiteral("http://127.0.0.1:9")));
    const QString today = DayKey::fromInstant(services.clock().now());
    const int cards = int(state.range(0));
    const bool inOrder = state.range(1) == 1;
    // A search goes to the answer's activity panel, a food's details to a
    // card of its own.
    const QByteArray tool = state.range(2) == 1 ? "getFoodDetails" : "searchFoods";
    const QByteArray body = toolCardStream(cards, inOrder, tool);
    constexpr qsizetype kPiece = 16384;
    const SSEDecoder decoder;
    qint64 nanoseconds = 0;
    double rendersPerEvent = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto chat = services.makeChatStreamingStore();
        auto dayState = services.makeDayStateStore();
        AppStore app(today);
        chat->selectDate(today);
        chat->setDeltaFlushScheduler([](std::function<void()>) {});
        AppChatScreenHost host(&app, &services.clock());
        ChatView view(services.chatScreens().makeScreenModel({chat.get(), &host, dayState.get()}));
        view.resize(420, 800);
        view.show();
        QElapsedTimer settle;
        settle.start();
        while (settle.elapsed() < 200)
            QCoreApplication::processEvents();
        const quint64 rendersBefore = AssistantPartRow::renderCount();
        state.ResumeTiming();

        QElapsedTimer timer;
        timer.start();
        ChatStreamReader reader(decoder);
        QList<UIStreamEvent> events;
        qsizetype applied = 0;
        const auto apply = [&] {
            for (const UIStreamEvent& event : std::as_const(events))
                chat->applyStreamEvent(event, today);
            applied += events.size();
            events.clear();
            QCoreApplication::processEvents();
        };
        for (qsizetype offset = 0; offset < body.size(); offset += kPiece) {
            reader.feed(QByteArrayView(body).sliced(offset, std::min(kPiece, body.size() - offset)),
                        events);
            apply();
        }
        reader.finish(events);
        apply();
        nanoseconds += timer.nsecsElapsed();
        rendersPerEvent += double(AssistantPartRow::renderCount() - rendersBefore) /
                           double(std::max<qsizetype>(1, applied));

        state.PauseTiming();
        view.hide();
        state.ResumeTiming();
    }
    const double runs = double(std::max<int64_t>(1, state.iterations()));
    state.counters["us_per_card"] = double(nanoseconds) / 1e3 / (double(cards) * runs);
    state.counters["part_renders_per_event"] = rendersPerEvent / runs;
}

BENCHMARK(BM_ToolCardStreamShown)
    ->ArgNames({"cards", "in_order", "card"})
    ->ArgsProduct({{500, 1000, 2000, 5000}, {1, 0}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

} // namespace
