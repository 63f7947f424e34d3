/*
 * Joins three signals of the store's queue and session into one changed(). The rows stay in the
 * store, which also does the sending and removing; the only state kept here is the set of unfolded
 * row ids.
 */
#include "chat/ChatQueueModel.h"

#include "chat/ChatStreamingStore.h"
#include "platform/Haptics.h"

ChatQueueModel::ChatQueueModel(ChatStreamingStore* chat, QObject* parent)
    : QObject(parent)
    , m_chat(chat) {
    connect(&chat->queue(), &ChatPendingQueue::rowsChanged, this, &ChatQueueModel::changed);
    connect(&chat->session(), &ChatSession::inFlightChanged, this, &ChatQueueModel::changed);
    connect(&chat->queue(), &ChatPendingQueue::pausedChanged, this, &ChatQueueModel::changed);
}

const QList<PendingMessage>& ChatQueueModel::rows() const {
    static const QList<PendingMessage> none;
    return m_chat ? m_chat->pendingQueue() : none;
}

bool ChatQueueModel::sendable() const {
    return m_chat && m_chat->queuePausedAfterStop() && !m_chat->inFlight();
}

void ChatQueueModel::toggleExpanded(const QUuid& id) {
    if (!m_expanded.remove(id))
        m_expanded.insert(id);
    emit changed();
}

void ChatQueueModel::send(int position) {
    Haptics::impact(HapticImpactStyle::medium);
    if (m_chat)
        m_chat->sendQueuedRow(position);
}

void ChatQueueModel::remove(const QUuid& id) {
    Haptics::impact(HapticImpactStyle::light);
    // The id leaves the set before the store drops the row, so a changed() raised by the removal
    // already finds it gone.
    m_expanded.remove(id);
    if (m_chat)
        m_chat->removeQueuedRow(id);
}
