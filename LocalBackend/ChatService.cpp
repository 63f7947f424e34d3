/*
 * Keeps chat history in the threads and messages tables and serves it back as JSON. Writing goes
 * through threadFor, which finds or makes the thread of a day, and the parts of a message are
 * stored as compact JSON text that messages and recordAction parse again. The order of a
 * conversation is the rowid order of its messages, not their timestamps, so any code that inserts
 * must do so in conversation order. Each public method takes the store's lock for its database
 * work, and some call others while holding it.
 */
#include "ChatService.h"

#include "BackendStore.h"
#include "DayService.h"
#include "RouteError.h"

#include <QJsonDocument>

namespace localbackend {

namespace {

QString compact(const QJsonArray& array) {
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

} // namespace

ChatService::ChatService(BackendStore& store, DayService& days)
    : m_store(store)
    , m_days(days) {}

// storeMessages and adoptGuestConversation call this with the lock already held, so the lock has
// to allow the same thread to take it again. Lookup and insert share one guard so that two callers
// cannot both miss the row and both add a thread.
QString ChatService::threadFor(const QString& userId, const QString& date) {
    auto guard = m_store.lock();
    auto row = m_store.prepare("SELECT id FROM threads WHERE user_id = ?1 AND local_date = ?2");
    row.bind(1, userId).bind(2, date);
    if (row.next())
        return row.text(0);
    const QString id = BackendStore::newId();
    m_store
        .prepare("INSERT INTO threads(id, user_id, local_date, created_at) VALUES(?1, ?2, ?3, ?4)")
        .bind(1, id)
        .bind(2, userId)
        .bind(3, date)
        .bind(4, m_store.now().toUTC().toString(Qt::ISODate))
        .run();
    return id;
}

void ChatService::storeMessages(const QString& userId, const QString& date,
                                const QJsonArray& messages) {
    auto guard = m_store.lock();
    const QString threadId = threadFor(userId, date);
    for (const QJsonValue& value : messages) {
        const QJsonObject message = value.toObject();
        const QString id = message.value(QStringLiteral("id")).toString();
        const QString role = message.value(QStringLiteral("role")).toString();
        if (id.isEmpty() || role.isEmpty())
            continue;
        // OR IGNORE drops a row that clashes with a stored one. A client that sends a message
        // again therefore does not wipe the actions recordAction has since added to its parts.
        m_store
            .prepare("INSERT OR IGNORE INTO messages(thread_id, id, role, parts, created_at) "
                     "VALUES(?1, ?2, ?3, ?4, ?5)")
            .bind(1, threadId)
            .bind(2, id)
            .bind(3, role)
            .bind(4, compact(message.value(QStringLiteral("parts")).toArray()))
            .bind(5, m_store.now().toUTC().toString(Qt::ISODateWithMs))
            .run();
    }
}

void ChatService::adoptGuestConversation(const QString& guestId, const QString& userId) {
    auto guard = m_store.lock();
    if (guestId.isEmpty() || guestId == userId)
        return;
    // Without this check, passing the id of a full account would move that account's conversations
    // away from it.
    auto guest = m_store.prepare("SELECT is_guest FROM users WHERE id = ?1");
    guest.bind(1, guestId);
    if (!guest.next() || guest.integer(0) == 0)
        return;
    m_store.transaction([&] {
        // The list is collected first because the loop below adds and deletes rows in threads, the
        // table this query reads.
        QList<std::pair<QString, QString>> guestThreads; // id, day
        auto rows = m_store.prepare(
            "SELECT id, local_date FROM threads WHERE user_id = ?1 ORDER BY local_date");
        rows.bind(1, guestId);
        while (rows.next())
            guestThreads.append({rows.text(0), rows.text(1)});
        for (const auto& [threadId, day] : guestThreads) {
            const QString target = threadFor(userId, day);
            // Copied rows get new rowids in the order they are selected, which puts them behind
            // the target's messages and keeps their own sequence. A message whose id the target
            // already holds is skipped here and removed with the guest's thread below.
            m_store
                .prepare("INSERT OR IGNORE INTO messages(thread_id, id, role, parts, created_at) "
                         "SELECT ?2, id, role, parts, created_at FROM messages "
                         "WHERE thread_id = ?1 ORDER BY rowid")
                .bind(1, threadId)
                .bind(2, target)
                .run();
            m_store.prepare("DELETE FROM messages WHERE thread_id = ?1").bind(1, threadId).run();
            m_store.prepare("DELETE FROM threads WHERE id = ?1").bind(1, threadId).run();
        }
        return 0;
    });
}

QJsonObject ChatService::threads(const QString& userId) {
    auto guard = m_store.lock();
    auto row = m_store.prepare("SELECT id, local_date, created_at FROM threads "
                               "WHERE user_id = ?1 ORDER BY local_date DESC");
    row.bind(1, userId);
    QJsonArray threads;
    while (row.next()) {
        // The summary for the day comes first; the three inserts then replace any keys of the same
        // name in it.
        QJsonObject thread = m_days.threadSummary(userId, row.text(1));
        thread.insert(QStringLiteral("id"), row.text(0));
        thread.insert(QStringLiteral("threadLocalDate"), row.text(1));
        thread.insert(QStringLiteral("createdAt"), row.text(2));
        threads.append(thread);
    }
    return {{QStringLiteral("threads"), threads}};
}

QJsonObject ChatService::messages(const QString& userId, const QString& threadId) {
    auto guard = m_store.lock();
    auto owner = m_store.prepare("SELECT 1 FROM threads WHERE id = ?1 AND user_id = ?2");
    owner.bind(1, threadId).bind(2, userId);
    // The query below filters by thread alone, so this check is what keeps one user from reading
    // another's messages. An unknown id and a foreign one get the same answer.
    if (!owner.next())
        throw RouteError::notFound();
    auto row = m_store.prepare("SELECT id, role, parts, created_at FROM messages "
                               "WHERE thread_id = ?1 ORDER BY rowid");
    row.bind(1, threadId);
    QJsonArray messages;
    while (row.next()) {
        messages.append(QJsonObject{
            {QStringLiteral("id"), row.text(0)},
            {QStringLiteral("role"), row.text(1)},
            {QStringLiteral("parts"), QJsonDocument::fromJson(row.text(2).toUtf8()).array()},
            {QStringLiteral("createdAt"), row.text(3)}});
    }
    return {{QStringLiteral("messages"), messages}};
}

// Finds the message through its id and the owner of its thread; a threadId in chatRef is not read.
// Then it rewrites the whole parts array with the action added to the matching part.
void ChatService::recordAction(const QString& userId, const QJsonObject& chatRef,
                               const std::optional<QString>& resultId) {
    const QString messageId = chatRef.value(QStringLiteral("messageId")).toString();
    const QString callId = chatRef.value(QStringLiteral("toolCallId")).toString();
    const QString type =
        chatRef.value(QStringLiteral("action")).toObject().value(QStringLiteral("type")).toString();
    // The test for an empty callId matters in the loop below: a part without a toolCallId reads as
    // an empty string and would otherwise match.
    if (messageId.isEmpty() || callId.isEmpty() || type.isEmpty())
        return;
    auto guard = m_store.lock();
    auto row = m_store.prepare("SELECT m.thread_id, m.parts FROM messages m JOIN threads t ON "
                               "t.id = m.thread_id WHERE t.user_id = ?1 AND m.id = ?2");
    row.bind(1, userId).bind(2, messageId);
    if (!row.next())
        return;
    const QString threadId = row.text(0);
    QJsonArray parts = QJsonDocument::fromJson(row.text(1).toUtf8()).array();
    for (qsizetype i = 0; i < parts.size(); ++i) {
        QJsonObject part = parts.at(i).toObject();
        if (part.value(QStringLiteral("toolCallId")).toString() != callId)
            continue;
        QJsonObject action{{QStringLiteral("type"), type},
                           {QStringLiteral("status"), QStringLiteral("done")}};
        if (resultId)
            action.insert(QStringLiteral("resultId"), *resultId);
        // Actions pile up: recording the same one twice leaves two entries. The part and its list
        // are copies, so both have to be put back before the array is saved.
        QJsonArray actions = part.value(QStringLiteral("actions")).toArray();
        actions.append(action);
        part.insert(QStringLiteral("actions"), actions);
        parts.replace(i, part);
        m_store.prepare("UPDATE messages SET parts = ?3 WHERE thread_id = ?1 AND id = ?2")
            .bind(1, threadId)
            .bind(2, messageId)
            .bind(3, compact(parts))
            .run();
        // Just the first part with this call id is changed; if none matches, nothing is written.
        return;
    }
}

} // namespace localbackend
