/*
 * Builds an event stream of tool calls in memory and times how fast the chat takes it in. The body
 * is made once per case; each pass cuts it into pieces for a new ChatStreamReader, which fills a
 * list of events that is applied to a new ChatStreamingStore after every piece. Setup, counting
 * the finished cards and teardown stay outside the measured time. The stream builder sits outside
 * the unnamed namespace because other benchmarks link to it through its header.
 */
#include "BenchApplication.h"
#include "ToolCardStream.h"
#include "app/AppServices.h"
#include "chat/ChatStreamReader.h"
#include "chat/ChatStreamingStore.h"
#include "day/DayKey.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

// Both orders hold the same frames and so the same number of bytes. Two cards give start 0, output
// 0, start 1, output 1 in order, else start 0, start 1, output 0, output 1. `tool` is put into the
// JSON unescaped, so it must hold no quotes or backslashes.
QByteArray toolCardStream(int cards, bool outputsFollowTheirStart, const QByteArray& tool) {
    const auto startFrame = [&tool](int call) {
        return "data: {\"type\":\"tool-input-start\",\"toolCallId\":\"call-" +
               QByteArray::number(call) + "\",\"toolName\":\"" + tool + "\"}\n\n";
    };
    // Only the call's id ties an output to its start; the tool's name is not repeated.
    const auto outputFrame = [](int call) {
        return "data: {\"type\":\"tool-output-available\",\"toolCallId\":\"call-" +
               QByteArray::number(call) + "\",\"output\":{\"results\":[]}}\n\n";
    };
    QByteArray body = "data: {\"type\":\"start\",\"messageId\":\"answer\"}\n\n";
    if (outputsFollowTheirStart) {
        for (int call = 0; call < cards; ++call)
            body += startFrame(call) + outputFrame(call);
    } else {
        for (int call = 0; call < cards; ++call)
            body += startFrame(call);
        for (int call = 0; call < cards; ++call)
            body += outputFrame(call);
    }
    body += "data: {\"type\":\"finish\"}\n\ndata: [DONE]\n\n";
    return body;
}

namespace {

// The stream read by the chat's reader and applied to the chat store, in
// pieces of 16 KiB as the network hands them over. The time per card stays
// the same from 1,000 to 20,000 cards, in either order: an output finds its
// card without looking through the cards before it.
void BM_ToolCardStream(benchmark::State& state) {
    ensureBenchApplication();
    QTemporaryDir home;
    useHomeIn(home.path());
    AppServices services(QUrl(QStringLiteral("http://127.0.0.1:9")));
    // Taken once, so that selecting, applying and counting use the same day even if midnight
    // passes during the run.
    const QString today = DayKey::fromInstant(services.clock().now());
    const int cards = int(state.range(0));
    const bool inOrder = state.range(1) == 1;
    const QByteArray body = toolCardStream(cards, inOrder);
    constexpr qsizetype kPiece = 16384;
    const SSEDecoder decoder;
    double settled = 0;
    qint64 nanoseconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto chat = services.makeChatStreamingStore();
        chat->selectDate(today);
        // Drops each flush it is handed, so no deferred flush runs during the measurement.
        chat->setDeltaFlushScheduler([](std::function<void()>) {});
        state.ResumeTiming();

        QElapsedTimer timer;
        timer.start();
        ChatStreamReader reader(decoder);
        QList<UIStreamEvent> events;
        const auto apply = [&] {
            for (const UIStreamEvent& event : std::as_const(events))
                chat->applyStreamEvent(event, today);
            events.clear();
        };
        // Pieces end at any byte, often inside a frame, so the reader has to carry the rest over
        // to the next feed. A body of 40000 bytes goes in as 16384, 16384 and 7232.
        for (qsizetype offset = 0; offset < body.size(); offset += kPiece) {
            reader.feed(QByteArrayView(body).sliced(offset, std::min(kPiece, body.size() - offset)),
                        events);
            apply();
        }
        reader.finish(events);
        apply();
        nanoseconds += timer.nsecsElapsed();

        state.PauseTiming();
        // Starts again in each pass, so the counter tells of the last pass alone. It equals
        // `cards` when every call reached the complete state.
        settled = 0;
        for (const UIMessage& message : chat->messagesByDate().value(today)) {
            for (const UIMessage::Part& part : message.parts) {
                const UIMessage::ToolPart* tool = part.asTool();
                settled += tool && tool->state.kind == UIMessage::ToolState::Kind::complete;
            }
        }
        chat.reset();
        state.ResumeTiming();
    }
    state.counters["cards_settled"] = settled;
    // 40,000,000 ns for 20,000 cards in one pass is 2 us per card.
    state.counters["us_per_card"] =
        double(nanoseconds) / 1e3 /
        (double(cards) * double(std::max<int64_t>(1, state.iterations())));
}

BENCHMARK(BM_ToolCardStream)
    ->ArgNames({"cards", "in_order"})
    ->ArgsProduct({{1000, 5000, 20000}, {1, 0}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

} // namespace
