#include "chat/ChatStreamReader.h"

#include <QByteArray>
#include <QLoggingCategory>

#include <benchmark/benchmark.h>

namespace {

// A chat answer as the backend streams it: many short text deltas, some
// reasoning, and a few tool calls whose inputs and outputs are large.
QByteArray typicalStream() {
    QByteArray body;
    body += "data: {\"type\":\"start\",\"messageId\":\"msg-1\"}\n\n";
    body += "data: {\"type\":\"start-step\"}\n\n";
    int call = 0;
    for (int block = 0; block < 40; ++block) {
        body += "data: {\"type\":\"reasoning-start\",\"id\":\"r" + QByteArray::number(block) +
                "\"}\n\n";
        for (int i = 0; i < 200; ++i)
            body += "data: {\"type\":\"reasoning-delta\",\"id\":\"r" + QByteArray::number(block) +
                    "\",\"delta\":\" weighing the options\"}\n\n";
        body +=
            "data: {\"type\":\"reasoning-end\",\"id\":\"r" + QByteArray::number(block) + "\"}\n\n";
        body += "data: {\"type\":\"text-start\",\"id\":\"t" + QByteArray::number(block) + "\"}\n\n";
        for (int i = 0; i < 1000; ++i)
            body += "data: {\"type\":\"text-delta\",\"id\":\"t" + QByteArray::number(block) +
                    "\",\"delta\":\"Two eggs and \\u00e9 toast \"}\n\n";
        body += "data: {\"type\":\"text-end\",\"id\":\"t" + QByteArray::number(block) + "\"}\n\n";
        if (block % 10 == 9) {
            const QByteArray id = "call-" + QByteArray::number(++call);
            QByteArray items;
            for (int i = 0; i < 1500; ++i) {
                if (i)
                    items += ',';
                items += "{\"foodId\":\"food-" + QByteArray::number(i) +
                         "\",\"name\":\"Greek yogurt, plain\",\"kcal\":" + QByteArray::number(i) +
                         ".5,\"macros\":{\"proteinG\":10.2,\"carbsG\":3.6,\"fatG\":0.4}}";
            }
            body += "data: {\"type\":\"tool-input-start\",\"toolCallId\":\"" + id +
                    "\",\"toolName\":\"searchFoods\"}\n\n";
            body += "data: {\"type\":\"tool-input-available\",\"toolCallId\":\"" + id +
                    "\",\"toolName\":\"searchFoods\",\"input\":{\"queries\":[" + items + "]}}\n\n";
            body += "data: {\"type\":\"tool-output-available\",\"toolCallId\":\"" + id +
                    "\",\"output\":{\"results\":[" + items + "]}}\n\n";
        }
    }
    body += "data: {\"type\":\"finish-step\"}\n\n";
    body += "data: {\"type\":\"finish\"}\n\n";
    body += "data: [DONE]\n\n";
    return body;
}

void BM_DecodeChatStream(benchmark::State& state) {
    const QByteArray body = typicalStream();
    const qsizetype chunkSize = state.range(0);
    const SSEDecoder decoder;
    for (auto _ : state) {
        ChatStreamReader reader(decoder);
        QList<UIStreamEvent> events;
        qsizetype count = 0;
        for (qsizetype offset = 0; offset < body.size(); offset += chunkSize) {
            reader.feed(
                QByteArrayView(body).sliced(offset, std::min(chunkSize, body.size() - offset)),
                events);
            count += events.size();
            events.clear();
        }
        reader.finish(events);
        count += events.size();
        benchmark::DoNotOptimize(count);
    }
    state.SetBytesProcessed(state.iterations() * body.size());
    state.counters["stream_MB"] = double(body.size()) / (1024 * 1024);
}

} // namespace

// Network reads hand over a few KiB at a time; one byte per read is the worst case
// for the line splitter.
BENCHMARK(BM_DecodeChatStream)->Arg(1)->Arg(1400)->Arg(16384)->Unit(benchmark::kMillisecond);
