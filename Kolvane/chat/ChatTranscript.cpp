/*
 * Keeps each day's messages in a hash of lists and brackets list edits with signals, so that an
 * attached model can follow row by row. An edit changes the list in memory, reports the row and
 * ends with `changed()`; the cache is touched only by `persist` and the seen marks. Lists coming
 * back from storage can pass through `restored`, which does not enter them in the map: the caller
 * hands the result to `replaceDay`. Tool call lookups scan the loaded days only, while the seen
 * checks fall back to the cache.
 */
#include "chat/ChatTranscript.h"

#include "chat/ChatLocalCache.h"

#include <algorithm>

ChatTranscript::ChatTranscript(ChatLocalCache* cache, QObject* parent)
    : QObject(parent)
    , m_cache(cache) {}

// The pointer leads into the map itself, so use it at once: a later change to the map can leave it
// dangling.
const QList<UIMessage>* ChatTranscript::find(const QString& day) const {
    const auto found = m_days.constFind(day);
    return found == m_days.cend() ? nullptr : &*found;
}

void ChatTranscript::replaceDay(const QString& day, const QList<UIMessage>& messages) {
    m_days.insert(day, messages);
    emit dayReplaced(day);
    emit changed();
}

void ChatTranscript::append(const QString& day, const UIMessage& message) {
    // `operator[]` creates an empty list for an unknown day, so its first message gets row 0.
    QList<UIMessage>& messages = m_days[day];
    emit messageAboutToBeInserted(day, static_cast<int>(messages.size()), message.id);
    messages.append(message);
    // Both signals must name the same row: with three messages, the size before the append is 3,
    // and the size minus one after it is 3 again.
    emit messageInserted(day, static_cast<int>(messages.size() - 1), message.id);
    emit changed();
}

bool ChatTranscript::update(const QString& day, const QString& messageId,
                            const std::function<void(UIMessage&)>& change) {
    auto found = m_days.find(day);
    if (found == m_days.end())
        return false;
    QList<UIMessage>& messages = *found;
    for (qsizetype row = 0; row < messages.size(); ++row) {
        if (messages[row].id != messageId)
            continue;
        // The change is made in place before the signals, so slots read the new content. They fire
        // even if `change` altered nothing.
        change(messages[row]);
        emit messageChanged(day, static_cast<int>(row), messageId);
        emit changed();
        return true;
    }
    return false;
}

void ChatTranscript::removeIf(const QString& day,
                              const std::function<bool(const UIMessage&)>& remove) {
    auto found = m_days.find(day);
    if (found != m_days.end()) {
        QList<UIMessage>& messages = *found;
        // Going backwards keeps the rows still to be tested in place. Removing rows 1 and 3 of
        // four announces 3, then 1, and each number is right at that moment.
        for (qsizetype row = messages.size() - 1; row >= 0; --row) {
            if (!remove(messages[row]))
                continue;
            // Copied because the message is gone by the time the second signal needs its id.
            const QString id = messages[row].id;
            emit messageAboutToBeRemoved(day, static_cast<int>(row), id);
            messages.removeAt(row);
            emit messageRemoved(day, static_cast<int>(row), id);
        }
        emit changed();
    }
}

void ChatTranscript::removeLast(const QString& day) {
    auto found = m_days.find(day);
    // `removeLast` on an empty list is not allowed, so an empty or unknown day returns here
    // without any signal.
    if (found == m_days.end() || found->isEmpty())
        return;
    const QString id = found->constLast().id;
    emit messageAboutToBeRemoved(day, static_cast<int>(found->size() - 1), id);
    found->removeLast();
    // The size after the removal equals the removed row: of three messages, row 2 goes and two
    // remain.
    emit messageRemoved(day, static_cast<int>(found->size()), id);
    emit changed();
}

void ChatTranscript::persist(const QString& day) {
    // A day without an entry yields an empty list, which then replaces what the cache is given for
    // that day.
    m_cache->replaceMessages(m_days.value(day), day);
}

bool ChatTranscript::hasUnfinishedParts(const UIMessage& message) {
    return std::any_of(message.parts.cbegin(), message.parts.cend(),
                       [](const UIMessage::Part& part) {
                           const UIMessage::ReasoningPart* reasoning = part.asReasoning();
                           const UIMessage::ToolPart* tool = part.asTool();
                           return (reasoning && reasoning->isStreaming) ||
                                  (tool && tool->state.kind == UIMessage::ToolState::Kind::pending);
                       });
}

// Must cover the same cases as `hasUnfinishedParts`: `restored` calls this only when that one says
// yes, so a case added here alone would never be reached from there.
bool ChatTranscript::endUnfinishedParts(UIMessage& message) {
    bool changed = false;
    for (UIMessage::Part& part : message.parts) {
        if (UIMessage::ReasoningPart* reasoning = part.asReasoning();
            reasoning && reasoning->isStreaming) {
            reasoning->isStreaming = false;
            changed = true;
        }
        UIMessage::ToolPart* tool = part.asTool();
        if (tool && tool->state.kind == UIMessage::ToolState::Kind::pending) {
            tool->state = UIMessage::ToolState::error(QStringLiteral("Tool error"));
            changed = true;
        }
    }
    return changed;
}

QList<UIMessage> ChatTranscript::restored(QList<UIMessage> messages, bool dayIsStreaming) {
    if (dayIsStreaming)
        return messages;
    // Only a message that needs it is copied out of a shared list.
    for (qsizetype i = 0; i < messages.size(); ++i) {
        // The non-const `operator[]` detaches a shared list even for a read, hence `as_const` for
        // the test. The first write detaches it, leaving the caller's list as it was.
        if (hasUnfinishedParts(std::as_const(messages)[i]))
            endUnfinishedParts(messages[i]);
    }
    return messages;
}

std::optional<QString> ChatTranscript::messageIdContainingToolCall(const QString& day,
                                                                   const QString& callId) const {
    if (const QList<UIMessage>* messages = find(day)) {
        for (const UIMessage& message : *messages) {
            for (const UIMessage::Part& part : message.parts) {
                const UIMessage::ToolPart* tool = part.asTool();
                if (tool && tool->callId == callId)
                    return message.id;
            }
        }
    }
    return std::nullopt;
}

// Returns the first match in display order. Unlike the id from `messageIdContainingToolCall`,
// which is a copy, this pointer is good only until the day's messages change.
const UIMessage::ToolPart* ChatTranscript::findToolPart(const QString& day,
                                                        const QString& callId) const {
    if (const QList<UIMessage>* messages = find(day)) {
        for (const UIMessage& message : *messages) {
            for (const UIMessage::Part& part : message.parts) {
                const UIMessage::ToolPart* tool = part.asTool();
                if (tool && tool->callId == callId)
                    return tool;
            }
        }
    }
    return nullptr;
}

bool ChatTranscript::hasUnseen(const QString& day) const {
    QList<UIMessage> messages = m_days.value(day);
    if (messages.isEmpty())
        messages = m_cache->messages(day);
    if (messages.isEmpty())
        return false;
    const std::optional<QString> seen = m_cache->lastSeenMessageId(day);
    // Only the last id counts: with "m3" last, a seen mark of "m2" gives true and "m3" gives
    // false. A day never marked counts as unseen once it has a message.
    return !seen || messages.last().id != *seen;
}

// Picks the last message just as `hasUnseen` does, loaded first and then cached; the two must
// agree, or a day just marked could still show as unseen. With no messages at all, the mark is set
// to `nullopt`.
void ChatTranscript::markSeen(const QString& day) {
    QList<UIMessage> messages = m_days.value(day);
    if (messages.isEmpty())
        messages = m_cache->messages(day);
    m_cache->setLastSeenMessageId(
        messages.isEmpty() ? std::nullopt : std::optional<QString>(messages.last().id), day);
}
