#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <functional>

class ChatTranscript;

// Streamed text waiting to be written into its message. Deltas of one part
// collect under one key, in the order the keys first arrived; one delayed
// flush (50 ms by default) writes each key's text into its message, so a
// flush changes only the rows it has text for.
class ChatDeltaBuffer : public QObject {
    Q_OBJECT
public:
    struct Key {
        QString date;
        QString messageId;
        QString partId;
        bool isReasoning = false;
        friend bool operator==(const Key&, const Key&) = default;
    };
    // Runs `flush` once after the buffer's delay; tests replace it to fire
    // the flush themselves.
    using Scheduler = std::function<void(std::function<void()> flush)>;

    explicit ChatDeltaBuffer(ChatTranscript* transcript, QObject* parent = nullptr);

    const QList<Key>& order() const { return m_order; }
    bool flushScheduled() const { return m_scheduled; }
    void setScheduler(Scheduler scheduler) { m_schedule = std::move(scheduler); }

    void add(const Key& key, const QString& delta);
    // Writes every buffered text into its message now.
    void flush();

private:
    void setFlushScheduled(bool value);

    ChatTranscript* m_transcript;
    QList<Key> m_order;
    QList<QString> m_texts; // the text of each key of m_order
    bool m_scheduled = false;
    Scheduler m_schedule;
};
