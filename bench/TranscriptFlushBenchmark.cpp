/*
 * Measures how streamed text reaches the rows of a day's list. Deltas gather in a ChatDeltaBuffer,
 * a flush writes them to the ChatTranscript, and the ChatDayModel over that transcript signals
 * which rows changed. The benchmark stands in for the timer by keeping the scheduled flush and
 * running it itself, and counts rows from the model's signals.
 */
#include "chat/ChatDayModel.h"
#include "chat/ChatDeltaBuffer.h"
#include "chat/ChatLocalCache.h"
#include "chat/ChatTranscript.h"

#include <QAbstractItemModel>

#include <benchmark/benchmark.h>

#include <functional>

namespace {

// A long streamed answer applied to a day of 1,000 messages: 4,000 deltas,
// flushed every 20 deltas as the 50 ms timer would during a fast stream.
// The counters report how many rows each flush touched and how often the
// whole day was replaced; a row-level transcript keeps them at 1 and 0.
void BM_TranscriptDeltaFlush(benchmark::State& state) {
    const QString day = QStringLiteral("2025-03-04");
    constexpr int kDayMessages = 1000;
    constexpr int kDeltas = 4000;
    constexpr int kDeltasPerFlush = 20;
    QList<UIMessage> history;
    for (int i = 0; i < kDayMessages; ++i)
        history.append(UIMessage{QStringLiteral("m%1").arg(i),
                                 i % 2 ? UIMessage::Role::assistant : UIMessage::Role::user,
                                 {UIMessage::Part::text(QStringLiteral("t%1").arg(i),
                                                        QStringLiteral("A message of the day."))}});
    double flushes = 0;
    double rowsChanged = 0;
    double rowsInserted = 0;
    double dayResets = 0;
    for (auto _ : state) {
        state.PauseTiming();
        InMemoryChatLocalCache cache;
        ChatTranscript transcript(&cache);
        transcript.replaceDay(day, history);
        // The answer starts without parts as the last message, row 1000, so the deltas go to a
        // message that is already there. The model and the buffer point to the transcript and are
        // therefore declared after it.
        transcript.append(day, UIMessage{QStringLiteral("answer"), UIMessage::Role::assistant, {}});
        ChatDayModel model(&transcript, day);
        ChatDeltaBuffer buffer(&transcript);
        std::function<void()> pending;
        buffer.setScheduler([&](std::function<void()> flush) { pending = std::move(flush); });
        // Connected only after the day is filled, so the setup adds nothing to the counts. Both
        // ends of a signalled range are included: row 1000 to row 1000 counts as 1.
        QObject::connect(&model, &QAbstractItemModel::dataChanged,
                         [&](const QModelIndex& top, const QModelIndex& bottom) {
                             rowsChanged += bottom.row() - top.row() + 1;
                         });
        QObject::connect(
            &model, &QAbstractItemModel::rowsInserted,
            [&](const QModelIndex&, int first, int last) { rowsInserted += last - first + 1; });
        QObject::connect(&model, &QAbstractItemModel::modelReset, [&] { ++dayResets; });
        state.ResumeTiming();

        for (int i = 0; i < kDeltas; ++i) {
            buffer.add({day, QStringLiteral("answer"), QStringLiteral("text"), false},
                       QStringLiteral("Two eggs and toast "));
            // First true at i = 19 and last at i = 3999, which makes up to 200 flushes per pass
            // and leaves no delta behind. An empty `pending` must not be called, as std::function
            // would throw.
            if ((i + 1) % kDeltasPerFlush == 0 && pending) {
                // Emptied before the flush runs, so a new flush scheduled during the call is kept.
                std::exchange(pending, {})();
                ++flushes;
            }
        }
        benchmark::DoNotOptimize(transcript.days());
    }
    // A total over all passes, unlike the counters below, which are divided by it.
    state.counters["flushes"] = flushes;
    state.counters["rows_changed_per_flush"] = flushes > 0 ? rowsChanged / flushes : 0;
    state.counters["rows_inserted_per_flush"] = flushes > 0 ? rowsInserted / flushes : 0;
    state.counters["day_resets_per_flush"] = flushes > 0 ? dayResets / flushes : 0;
}
BENCHMARK(BM_TranscriptDeltaFlush)->Unit(benchmark::kMillisecond);

} // namespace
