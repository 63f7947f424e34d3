#pragma once

#include "chat/PendingMessage.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUuid>

#include <functional>
#include <optional>

class ChatTranscript;

// The messages waiting to be sent: the shown day's queue, whether it is held
// after a stop, the queues of days that are not shown, and the batch being
// sent (the stash), which a failed or stopped batch turn puts back in front.
// It starts nothing itself: a drain hands its rows to the store's batch turn.
class ChatPendingQueue : public QObject {
    Q_OBJECT
public:
    struct BatchStash {
        QList<PendingMessage> rows;
        QSet<QString> appendedUserIDs;
        QString date;
    };
    // Whether a batch may start now, and how to start it.
    using CanStart = std::function<bool()>;
    using Start = std::function<void(const QList<PendingMessage>& rows)>;

    ChatPendingQueue(ChatTranscript* transcript, CanStart canStart, Start start,
                     QObject* parent = nullptr);

    const QList<PendingMessage>& rows() const { return m_rows; }
    bool paused() const { return m_paused; }
    const std::optional<BatchStash>& stash() const { return m_stash; }

    void setRows(const QList<PendingMessage>& rows);
    void append(const PendingMessage& row);
    void setPaused(bool value);
    void setStash(std::optional<BatchStash> stash);
    // The first `count` rows, taken out of the queue.
    QList<PendingMessage> takeFront(qsizetype count);
    void remove(const QUuid& id);

    // Keeps the queue of the day being left with that day and brings back
    // the shown day's own, held.
    void switchDay(const QString& from, const QString& to);
    // Puts the stashed batch back in front of its day's queue and takes its
    // user messages out of the day.
    void restoreBatch(const QString& shownDay);
    // Forgets every queued row, of every day (sign-out).
    void clearAll();
    // After a finished turn: sends the queue as the next batch, one turn of
    // the event loop later, unless it is held.
    void scheduleDrain();

signals:
    void rowsChanged();
    void pausedChanged();

private:
    // Queued rows of days that are not shown, with whether they were held.
    struct Kept {
        QList<PendingMessage> rows;
        bool paused = false;
    };

    ChatTranscript* m_transcript;
    CanStart m_canStart;
    Start m_start;
    QList<PendingMessage> m_rows;
    bool m_paused = false;
    std::optional<BatchStash> m_stash;
    QHash<QString, Kept> m_kept;
};
