#pragma once

#include "chat/UIMessage.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class ChatLocalCache;

// The messages of every loaded day, in display order, and their copy in the
// local cache. Every change says which rows it touched: one message inserted,
// changed or removed (day, row, id), or a whole day replaced; `changed()`
// follows each of them for observers of the whole map. Insertions and
// removals are announced before they happen too, as list models need. It never writes the
// cache by itself: `persist` does, when the store says a day is settled.
class ChatTranscript : public QObject {
    Q_OBJECT
public:
    explicit ChatTranscript(ChatLocalCache* cache, QObject* parent = nullptr);

    const QHash<QString, QList<UIMessage>>& days() const { return m_days; }
    // The day's messages; null when the day has no entry.
    const QList<UIMessage>* find(const QString& day) const;
    QList<UIMessage> day(const QString& day) const { return m_days.value(day); }

    // Sets the day's entry, also when `messages` is empty.
    void replaceDay(const QString& day, const QList<UIMessage>& messages);
    // Appends at the end, creating the day's entry; ids are not checked.
    void append(const QString& day, const UIMessage& message);
    // Changes the first message with `messageId`; false when there is none.
    bool update(const QString& day, const QString& messageId,
                const std::function<void(UIMessage&)>& change);
    // Removes every message `remove` picks. Notifies `changed()` for a day
    // that has an entry even when nothing went, as in-place changes do.
    void removeIf(const QString& day, const std::function<bool(const UIMessage&)>& remove);
    void removeLast(const QString& day);

    // Writes the day as it stands to the local cache.
    void persist(const QString& day);
    // Whether the day's last message (loaded, else cached) is not the last
    // one seen; and marking it seen.
    bool hasUnseen(const QString& day) const;
    void markSeen(const QString& day);

    // Whether the message has reasoning still streaming or a tool call still
    // waiting for its result; and ending those (the reasoning closes, the
    // call fails with "Tool error") once nothing can finish them any more.
    // The end returns whether it changed anything.
    static bool hasUnfinishedParts(const UIMessage& message);
    static bool endUnfinishedParts(UIMessage& message);
    // A day's messages as the local cache or the backend gives them back. A
    // turn that was cut off (a quit, a lost answer) left some unfinished, and
    // no stream will finish them now, so they end here; unless a running
    // turn still streams into that day (`dayIsStreaming`), whose parts are
    // its own to finish.
    static QList<UIMessage> restored(QList<UIMessage> messages, bool dayIsStreaming);

    std::optional<QString> messageIdContainingToolCall(const QString& day,
                                                       const QString& callId) const;
    const UIMessage::ToolPart* findToolPart(const QString& day, const QString& callId) const;

signals:
    void changed();
    void messageAboutToBeInserted(const QString& day, int row, const QString& id);
    void messageInserted(const QString& day, int row, const QString& id);
    void messageChanged(const QString& day, int row, const QString& id);
    void messageAboutToBeRemoved(const QString& day, int row, const QString& id);
    void messageRemoved(const QString& day, int row, const QString& id);
    void dayReplaced(const QString& day);

private:
    ChatLocalCache* m_cache;
    QHash<QString, QList<UIMessage>> m_days;
};
