/*
 * Keeps the ids of failed user messages per day in memory, in step with one record per id in the
 * local cache. restore() fills the lists from the cache; mark() and forget() change both sides,
 * and prune() and keeping() drop ids through forget(). Message contents are not held here:
 * keeping() takes them from the transcript or the cache. restore() appends without looking for
 * duplicates, so it must run once, before the other calls.
 */
#include "chat/ChatFailedSends.h"

#include "chat/ChatLocalCache.h"
#include "chat/ChatTranscript.h"
#include "chat/tools/CardActionRecord.h"
#include "platform/Clock.h"

#include <algorithm>

ChatFailedSends::ChatFailedSends(ChatLocalCache* cache, const ChatTranscript* transcript,
                                 const Clock* clock)
    : m_cache(cache)
    , m_transcript(transcript)
    , m_clock(clock) {}

QHash<QString, QString> ChatFailedSends::restore() {
    QList<std::pair<QString, CardActionRecord>> stored;
    const QMap<QString, CardActionRecord> records = m_cache->loadCardActions();
    for (auto it = records.cbegin(); it != records.cend(); ++it) {
        // The record's resultId holds the day, and a record without one cannot be placed. The key
        // made for an empty id is the bare prefix, whose length is cut off to get the message id.
        if (isFailedSendKey(it.key()) && it->resultId)
            stored.append({it.key().mid(failedSendKey(QString()).size()), *it});
    }
    // The map is in key order; sorting by time puts each day's ids oldest first and lets the
    // latest error win below. Failures at 10:00 and 10:05 on one day leave the 10:05 error.
    std::sort(stored.begin(), stored.end(),
              [](const auto& a, const auto& b) { return a.second.at < b.second.at; });
    QHash<QString, QString> errors;
    for (const auto& [id, record] : std::as_const(stored)) {
        const QString day = *record.resultId;
        m_byDay[day].append(id);
        errors.insert(day, record.error.value_or(QStringLiteral("not sent")));
    }
    return errors;
}

void ChatFailedSends::mark(const QString& day, const QStringList& ids, const QString& error) {
    const QList<UIMessage>* messages = m_transcript->find(day);
    if (!messages)
        return;
    for (const QString& id : ids) {
        // A batch's rows went back to the queue; only messages that stay on
        // the day are failed sends.
        const bool onDay =
            std::any_of(messages->cbegin(), messages->cend(), [&](const UIMessage& message) {
                return message.id == id && message.role == UIMessage::Role::user;
            });
        // An id already listed is skipped, so its first time and error stay in the cache.
        if (!onDay || m_byDay.value(day).contains(id))
            continue;
        m_byDay[day].append(id);
        CardActionRecord record{kFailedSendRecordType, CardActionRecord::Status::failed,
                                m_clock->now(), day};
        record.error = error;
        m_cache->setCardAction(record, failedSendKey(id));
    }
}

void ChatFailedSends::forget(const QString& day, const QString& id) {
    auto found = m_byDay.find(day);
    if (found == m_byDay.end() || !found->contains(id))
        return;
    found->removeAll(id);
    // Empty days are removed, so byDay() names only days that have a failed send.
    if (found->isEmpty())
        m_byDay.erase(found);
    m_cache->setCardAction(std::nullopt, failedSendKey(id));
}

void ChatFailedSends::prune(const QString& day) {
    const QList<UIMessage> messages = m_transcript->day(day);
    // Walks a copy of the list, because forget() removes ids from the original and may erase the
    // day.
    for (const QString& id : m_byDay.value(day)) {
        if (std::none_of(messages.cbegin(), messages.cend(),
                         [&](const UIMessage& message) { return message.id == id; }))
            forget(day, id);
    }
}

QList<UIMessage> ChatFailedSends::keeping(const QString& day, QList<UIMessage> messages) {
    const QStringList failed = m_byDay.value(day);
    if (failed.isEmpty())
        return messages;
    QList<UIMessage> shown = m_transcript->day(day);
    // A day the transcript has no messages for is looked up in the cache, or its failed sends
    // would be taken as gone and forgotten.
    if (shown.isEmpty())
        shown = m_cache->messages(day);
    for (const QString& id : failed) {
        const auto onServer =
            std::find_if(messages.cbegin(), messages.cend(),
                         [&](const UIMessage& message) { return message.id == id; });
        if (onServer != messages.cend()) {
            // With u1 failed, a server day of u1, a1 shows it was answered and forgets it; a0, u1
            // leaves it failed. Neither case adds a second copy.
            if (std::any_of(onServer + 1, messages.cend(), [](const UIMessage& message) {
                    return message.role == UIMessage::Role::assistant;
                }))
                forget(day, id);
            continue;
        }
        const auto kept = std::find_if(shown.cbegin(), shown.cend(),
                                       [&](const UIMessage& message) { return message.id == id; });
        // No copy of the message is left to show, so its failure record goes too.
        if (kept == shown.cend()) {
            forget(day, id);
            continue;
        }
        messages.append(*kept);
    }
    return messages;
}
