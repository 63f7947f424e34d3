#pragma once

#include "chat/UIMessage.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

class ChatLocalCache;
class ChatTranscript;
class Clock;

// The user messages whose turn failed, per day, oldest first. They stay on
// their day, after the server's messages, and in the local cache with their
// error, until they are sent again or removed. The turn runner marks and
// forgets them; the hydrator keeps them when a day comes from the server.
class ChatFailedSends {
public:
    ChatFailedSends(ChatLocalCache* cache, const ChatTranscript* transcript, const Clock* clock);

    const QHash<QString, QStringList>& byDay() const { return m_byDay; }
    QStringList day(const QString& day) const { return m_byDay.value(day); }

    // Reads the failed sends kept in the local cache; answers each day that
    // has one with the last error kept for it.
    QHash<QString, QString> restore();
    // Marks `ids` failed with `error`, those that are user messages of the day.
    void mark(const QString& day, const QStringList& ids, const QString& error);
    void forget(const QString& day, const QString& id);
    // Forgets the day's failed sends that are no longer among its messages.
    void prune(const QString& day);
    // `messages` (the day from the server) with the day's failed sends that
    // the server lacks kept after them; a failed send the server holds with
    // an answer after it is no longer failed.
    QList<UIMessage> keeping(const QString& day, QList<UIMessage> messages);

private:
    ChatLocalCache* m_cache;
    const ChatTranscript* m_transcript;
    const Clock* m_clock;
    QHash<QString, QStringList> m_byDay;
};
