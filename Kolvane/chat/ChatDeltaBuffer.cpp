/*
 * Collects streamed text in two parallel lists, one of keys and one of texts, and writes it into
 * the transcript in batches. add() fills the lists and arms one delayed flush when none is
 * pending. flush() empties both lists and has ChatTranscript::update run a callback per key, which
 * extends the matching part or appends a new one.
 */
#include "chat/ChatDeltaBuffer.h"

#include "chat/ChatTranscript.h"
#include "chat/RoomToGrow.h"

#include <QPointer>
#include <QTimer>

#include <chrono>

namespace {

// A streamed answer's text grows flush by flush to its full length.
void appendStreamed(QString& text, const QString& more) {
    makeRoomToGrow(text, more.size());
    text.append(more);
}

} // namespace

ChatDeltaBuffer::ChatDeltaBuffer(ChatTranscript* transcript, QObject* parent)
    : QObject(parent)
    , m_transcript(transcript) {
    m_schedule = [this](std::function<void()> flush) {
        QTimer::singleShot(std::chrono::milliseconds(50), this, std::move(flush));
    };
}

void ChatDeltaBuffer::setFlushScheduled(bool value) {
    if (m_scheduled == value)
        return;
    m_scheduled = value;
}

void ChatDeltaBuffer::add(const Key& key, const QString& delta) {
    const qsizetype index = m_order.indexOf(key);
    if (index < 0) {
        m_order.append(key);
        m_texts.append(delta);
    } else {
        m_texts[index].append(delta);
    }
    if (m_scheduled)
        return;
    // Set before the scheduler runs: one that fires at once lets flush() clear the flag, while the
    // other order would leave it true and block later flushes.
    setFlushScheduled(true);
    QPointer<ChatDeltaBuffer> self(this);
    m_schedule([self] {
        if (self)
            self->flush();
    });
}

void ChatDeltaBuffer::flush() {
    // Cleared even when nothing waits. After a direct flush() the earlier timer still fires, and
    // finds either nothing or newer text, which it writes early.
    setFlushScheduled(false);
    if (m_order.isEmpty())
        return;
    // Both lists are taken first, so a delta added during an update starts a new batch instead of
    // changing the lists being walked.
    const QList<Key> order = std::exchange(m_order, {});
    const QList<QString> texts = std::exchange(m_texts, {});
    for (qsizetype i = 0; i < order.size(); ++i) {
        const Key& key = order[i];
        const QString& text = texts[i];
        m_transcript->update(key.date, key.messageId, [&](UIMessage& message) {
            if (!key.isReasoning) {
                // Text extends only the last part: after another part has followed, the same id
                // starts a new text part. Reasoning is looked up among all parts.
                UIMessage::TextPart* last =
                    message.parts.isEmpty() ? nullptr : message.parts.last().asText();
                if (last && last->id == key.partId)
                    appendStreamed(last->text, text);
                else
                    message.parts.append(UIMessage::Part::text(key.partId, text));
                return;
            }
            for (UIMessage::Part& part : message.parts) {
                UIMessage::ReasoningPart* reasoning = part.asReasoning();
                if (reasoning && reasoning->id == key.partId) {
                    appendStreamed(reasoning->text, text);
                    reasoning->isStreaming = true;
                    return;
                }
            }
            message.parts.append(UIMessage::Part::reasoning(key.partId, text, true));
        });
    }
}
