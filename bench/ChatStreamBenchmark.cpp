/*
 * Measures how fast a streamed chat answer is decoded, beside a minimal parser that only splits
 * lines and parses JSON. Both benchmarks build the same synthetic body, cut it into pieces of the
 * size given as their argument and run through all of it in each iteration. The reporter that main
 * passes in stores the seconds per iteration as runs are reported and, once they are done, divides
 * the two times for the piece sizes they share. That ratio means something only while both
 * benchmarks read the same body.
 */
#include "chat/ChatStreamReader.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QLoggingCategory>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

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
        // The doubled backslash leaves the six characters of a JSON escape in the body, so each
        // text delta also costs the parser an escape to decode.
        for (int i = 0; i < 1000; ++i)
            body += "data: {\"type\":\"text-delta\",\"id\":\"t" + QByteArray::number(block) +
                    "\",\"delta\":\"Two eggs and \\u00e9 toast \"}\n\n";
        body += "data: {\"type\":\"text-end\",\"id\":\"t" + QByteArray::number(block) + "\"}\n\n";
        // True for blocks 9, 19, 29 and 39, so the body holds four tool calls, call-1 to call-4.
        if (block % 10 == 9) {
            const QByteArray id = "call-" + QByteArray::number(++call);
            QByteArray items;
            // The 1,500 objects are joined once and used in both the call's input and its output.
            // Each of those lines is well over 100 KB, so it spans several pieces even at 16384
            // bytes.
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
        // Each iteration decodes a whole answer with a fresh reader, so nothing carries over from
        // the one before; the body and the decoder are built once, outside the timed loop.
        ChatStreamReader reader(decoder);
        QList<UIStreamEvent> events;
        qsizetype count = 0;
        for (qsizetype offset = 0; offset < body.size(); offset += chunkSize) {
            // The last piece may be short: with a body of 40000 bytes and pieces of 16384, the
            // offsets are 0, 16384 and 32768, and the last piece has 7232 bytes.
            reader.feed(
                QByteArrayView(body).sliced(offset, std::min(chunkSize, body.size() - offset)),
                events);
            count += events.size();
            // Emptied after each count, so no event is counted twice and the list never holds the
            // whole answer.
            events.clear();
        }
        reader.finish(events);
        count += events.size();
        benchmark::DoNotOptimize(count);
    }
    state.SetBytesProcessed(state.iterations() * body.size());
    state.counters["stream_MB"] = double(body.size()) / (1024 * 1024);
}

// The floor the reader is measured against: the least any reader must do,
// splitting lines with memchr and parsing each data payload with
// QJsonDocument, with no frames, events or checks of its own.
void BM_FloorMemchrAndQJsonDocument(benchmark::State& state) {
    const QByteArray body = typicalStream();
    const qsizetype chunkSize = state.range(0);
    for (auto _ : state) {
        QByteArray partial;
        qsizetype parsed = 0;
        const auto handle = [&](const char* line, qsizetype length) {
            if (length > 6 && std::memcmp(line, "data: ", 6) == 0) {
                // The payload borrows the line's bytes without copying them, so it must not
                // outlive this call: the line may lie in partial, which is emptied right
                // afterwards.
                const QByteArray payload = QByteArray::fromRawData(line + 6, length - 6);
                if (payload != "[DONE]") {
                    const QJsonDocument document = QJsonDocument::fromJson(payload);
                    parsed += document.isObject();
                }
            }
        };
        for (qsizetype offset = 0; offset < body.size(); offset += chunkSize) {
            const char* data = body.constData() + offset;
            const qsizetype size = std::min(chunkSize, body.size() - offset);
            qsizetype start = 0;
            // When a piece ends in a newline, start reaches size, the search covers zero bytes and
            // the loop ends with nothing to carry over.
            while (const void* hit = std::memchr(data + start, '\n', size_t(size - start))) {
                const qsizetype end = static_cast<const char*>(hit) - data;
                if (partial.isEmpty()) {
                    handle(data + start, end - start);
                } else {
                    // The line began in an earlier piece, so its end is joined to the saved
                    // beginning before it is parsed.
                    partial.append(data + start, end - start);
                    handle(partial.constData(), partial.size());
                    partial.resize(0);
                }
                start = end + 1;
            }
            // Keeps the unfinished line for the next piece. The body ends in a newline, so nothing
            // is left here after the last one.
            partial.append(data + start, size - start);
        }
        benchmark::DoNotOptimize(parsed);
    }
    state.SetBytesProcessed(state.iterations() * body.size());
}

// Prints the reader's throughput as a share of the floor's, for each piece
// size both were run with, after the usual table.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            // Skips aggregate rows such as means, which are not measured runs, and avoids dividing
            // by zero below.
            if (run.run_type != Run::RT_Iteration || run.iterations == 0)
                continue;
            const std::string name = run.benchmark_name();
            const auto slash = name.find('/');
            if (slash == std::string::npos)
                continue;
            const double secondsPerRun = run.real_accumulated_time / double(run.iterations);
            // Splits at the first slash: "BM_DecodeChatStream/16384" is stored under
            // "BM_DecodeChatStream", then "16384". A later run of the same name replaces the
            // earlier time.
            m_seconds[name.substr(0, slash)][name.substr(slash + 1)] = secondsPerRun;
        }
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        const auto reader = m_seconds.find("BM_DecodeChatStream");
        const auto floor = m_seconds.find("BM_FloorMemchrAndQJsonDocument");
        // A command-line filter can leave out either benchmark, and then there is nothing to
        // compare.
        if (reader == m_seconds.end() || floor == m_seconds.end())
            return;
        for (const auto& [pieces, floorSeconds] : floor->second) {
            const auto readerSeconds = reader->second.find(pieces);
            if (readerSeconds == reader->second.end() || readerSeconds->second <= 0)
                continue;
            // Both process the same bytes, so the throughput ratio is the inverse of the time
            // ratio: 80 ms for the floor and 100 ms for the reader print 0.80.
            std::printf("ratio: %.2f (reader throughput / floor throughput, %s-byte pieces)\n",
                        floorSeconds / readerSeconds->second, pieces.c_str());
        }
        std::fflush(stdout);
    }

private:
    // Seconds per iteration, by benchmark name and then by the text after the slash.
    std::map<std::string, std::map<std::string, double>> m_seconds;
};

} // namespace

// Network reads hand over a few KiB at a time; one byte per read is the worst case
// for the line splitter.
BENCHMARK(BM_DecodeChatStream)->Arg(1)->Arg(1400)->Arg(16384)->Unit(benchmark::kMillisecond);
// The size must match one given to the reader's benchmark, or no ratio is printed for it.
BENCHMARK(BM_FloorMemchrAndQJsonDocument)->Arg(16384)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    // Takes the library's own flags out of argv first, so that whatever remains can be reported as
    // unrecognized.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
