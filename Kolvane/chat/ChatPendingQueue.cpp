#include "chat/ChatPendingQueue.h"

#include "chat/ChatTranscript.h"

#include <QTimer>

ChatPendingQueue::ChatPendingQueue(ChatTranscript* transcript, CanStart canStart, Start start,
                                   QObject* parent)
    : QObject(parent)
    , m_transcript(transcript)
    , m_canStart(std::move(canStart))
    , m_start(std::move(start)) {}

void ChatPendingQueue::setRows(const QList<PendingMessage>& rows) {
    if (m_rows == rows)
        return;
    m_rows = rows;
    emit rowsChanged();
}

void ChatPendingQueue::append(const PendingMessage& row) {
    m_rows.append(row);
    emit rowsChanged();
}

void ChatPendingQueue::setPaused(bool value) {
    if (m_paused == value)
        return;
    m_paused = value;
    emit pausedChanged();
}

void ChatPendingQueue::setStash(std::optional<BatchStash> stash) {
    m_stash = std::move(stash);
}

QList<PendingMessage> ChatPendingQueue::takeFront(qsizetype count) {
    const QList<PendingMessage> rows = m_rows.mid(0, count);
    m_rows.remove(0, count);
    emit rowsChanged();
    return rows;
}

void ChatPendingQueue::remove(const QUuid& id) {
    m_rows.removeIf([&](const PendingMessage& row) { return row.id == id; });
    emit rowsChanged();
    if (m_rows.isEmpty())
        setPaused(false);
}

void ChatPendingQueue::switchDay(const QString& from, const QString& to) {
    // The queue belongs to the day it was written on: keep it with that day
    // rather than dropping what the user typed. Nothing is sent by the switch.
    if (!m_rows.isEmpty())
        m_kept.insert(from, {m_rows, m_paused});
    const Kept kept = m_kept.take(to);
    m_rows = kept.rows;
    emit rowsChanged();
    setPaused(!kept.rows.isEmpty());
}

void ChatPendingQueue::restoreBatch(const QString& shownDay) {
    if (!m_stash)
        return;
    const BatchStash stash = *m_stash;
    setStash(std::nullopt);
    if (m_transcript->find(stash.date)) {
        m_transcript->removeIf(stash.date, [&](const UIMessage& message) {
            return stash.appendedUserIDs.contains(message.id);
        });
    }
    if (stash.date == shownDay) {
        m_rows = stash.rows + m_rows;
        emit rowsChanged();
    } else {
        // The batch's day is not shown: its rows wait with that day.
        Kept& kept = m_kept[stash.date];
        kept.rows = stash.rows + kept.rows;
        kept.paused = true;
    }
    m_transcript->persist(stash.date);
}

void ChatPendingQueue::clearAll() {
    setRows({});
    m_kept.clear();
    setPaused(false);
}

void ChatPendingQueue::scheduleDrain() {
    if (m_rows.isEmpty() || m_paused)
        return;
    const QList<PendingMessage> rows = m_rows;
    setRows({});
    // One turn of the event loop first, so that the finished turn's remaining
    // work runs before the next batch starts.
    QTimer::singleShot(0, this, [this, rows] {
        if (m_canStart()) {
            m_start(rows);
        } else {
            m_rows = rows + m_rows;
            emit rowsChanged();
        }
    });
}
