#include "chat/ChatDeltaBuffer.h"

#include "chat/ChatLocalCache.h"
#include "chat/ChatTranscript.h"

#include <gtest/gtest.h>

namespace {

const QString kDay = QStringLiteral("2026-03-14");

} // namespace

// A long answer's text and its reasoning grow flush by flush in the chat
// store; each holds at most a quarter more room than its characters, where a
// string left to grow by itself can hold nearly twice as much.
TEST(ChatDeltaBufferTest, AStreamedTextHoldsLittleMoreRoomThanItsCharacters) {
    InMemoryChatLocalCache cache;
    ChatTranscript transcript(&cache);
    transcript.append(kDay, UIMessage{QStringLiteral("A1"), UIMessage::Role::assistant, {}});
    QList<std::function<void()>> flushes;
    ChatDeltaBuffer buffer(&transcript);
    buffer.setScheduler([&](std::function<void()> flush) { flushes.append(std::move(flush)); });
    const QString delta = QStringLiteral("Two eggs on toast with spinach, about 350 kcal. ");
    for (int flush = 0; flush < 2000; ++flush) {
        buffer.add({kDay, QStringLiteral("A1"), QStringLiteral("r1"), true}, delta);
        buffer.add({kDay, QStringLiteral("A1"), QStringLiteral("t1"), false}, delta + delta);
        flushes.last()();
        const QList<UIMessage::Part> parts = transcript.day(kDay).last().parts;
        ASSERT_EQ(parts.size(), 2);
        for (const QString* text : {&parts[0].asReasoning()->text, &parts[1].asText()->text})
            ASSERT_LE(text->capacity(), text->size() + text->size() / 4 + 2 * delta.size())
                << "after " << flush + 1 << " flushes, at " << text->size() << " characters";
    }
    EXPECT_EQ(transcript.day(kDay).last().parts[1].asText()->text.size(), 2000 * 2 * delta.size());
}
