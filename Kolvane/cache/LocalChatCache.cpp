/*
 * Passes each call unchanged to the method of the same name in the shared LocalCache and returns
 * its result. It keeps no data of its own, so a change made here is seen at once by other users of
 * that cache, and store errors have already been turned into empty results or log lines there.
 */
#include "cache/LocalChatCache.h"

#include "cache/LocalCache.h"

// The cache is not owned and must outlive this object.
LocalChatCache::LocalChatCache(LocalCache* cache)
    : m_cache(cache) {}

QList<UIMessage> LocalChatCache::messages(const QString& dayKey) {
    return m_cache->messages(dayKey);
}

void LocalChatCache::replaceMessages(const QList<UIMessage>& messages, const QString& dayKey) {
    m_cache->replaceMessages(messages, dayKey);
}

std::optional<QString> LocalChatCache::lastSeenMessageId(const QString& dayKey) const {
    return m_cache->lastSeenMessageId(dayKey);
}

void LocalChatCache::setLastSeenMessageId(const std::optional<QString>& messageId,
                                          const QString& dayKey) {
    m_cache->setLastSeenMessageId(messageId, dayKey);
}

QMap<QString, CardActionRecord> LocalChatCache::loadCardActions() const {
    return m_cache->loadCardActions();
}

void LocalChatCache::setCardAction(const std::optional<CardActionRecord>& record,
                                   const QString& toolCallId) {
    m_cache->setCardAction(record, toolCallId);
}

std::optional<bool> LocalChatCache::foodVisibility(const QString& foodId) const {
    return m_cache->foodVisibility(foodId);
}

void LocalChatCache::setFoodVisibility(bool isPublic, const QString& foodId) {
    m_cache->setFoodVisibility(isPublic, foodId);
}
