#pragma once

#include "chat/ChatLocalCache.h"

class LocalCache;

// The chat store's cache on the device: messages in the local cache's store,
// last-seen ids, card actions and food visibility in its per-user values.
class LocalChatCache : public ChatLocalCache {
public:
    explicit LocalChatCache(LocalCache* cache);

    QList<UIMessage> messages(const QString& dayKey) override;
    void replaceMessages(const QList<UIMessage>& messages, const QString& dayKey) override;
    std::optional<QString> lastSeenMessageId(const QString& dayKey) const override;
    void setLastSeenMessageId(const std::optional<QString>& messageId,
                              const QString& dayKey) override;
    QMap<QString, CardActionRecord> loadCardActions() const override;
    void setCardAction(const std::optional<CardActionRecord>& record,
                       const QString& toolCallId) override;
    void setFoodVisibility(bool isPublic, const QString& foodId) override;
    std::optional<bool> foodVisibility(const QString& foodId) const override;

private:
    LocalCache* m_cache;
};
