#pragma once

#include "chat/UIMessage.h"
#include "chat/tools/CardActionRecord.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QString>

#include <optional>

// What the chat store keeps on the device: each day's messages, the last
// message seen per day, the card-action records and the visibility chosen for
// foods. Named as the local cache names them, which stands behind the app's
// instance; no operation fails for its caller.
class ChatLocalCache {
public:
    virtual ~ChatLocalCache() = default;

    // The day's messages in stored order; empty when none.
    virtual QList<UIMessage> messages(const QString& dayKey) = 0;
    // Replaces the day's messages by `messages`, in that order.
    virtual void replaceMessages(const QList<UIMessage>& messages, const QString& dayKey) = 0;

    virtual std::optional<QString> lastSeenMessageId(const QString& dayKey) const = 0;
    // An id becomes the day's entry; none removes it.
    virtual void setLastSeenMessageId(const std::optional<QString>& messageId,
                                      const QString& dayKey) = 0;

    // The stored records that decode, by tool call id.
    virtual QMap<QString, CardActionRecord> loadCardActions() const = 0;
    // A record becomes the call's entry; none removes it.
    virtual void setCardAction(const std::optional<CardActionRecord>& record,
                               const QString& toolCallId) = 0;

    virtual void setFoodVisibility(bool isPublic, const QString& foodId) = 0;
    // The visibility this device last gave the food; nothing when none.
    virtual std::optional<bool> foodVisibility(const QString& foodId) const = 0;
};

// Keeps everything in memory for the life of the process.
class InMemoryChatLocalCache : public ChatLocalCache {
public:
    QList<UIMessage> messages(const QString& dayKey) override { return m_messages.value(dayKey); }
    void replaceMessages(const QList<UIMessage>& messages, const QString& dayKey) override {
        m_messages.insert(dayKey, messages);
    }
    std::optional<QString> lastSeenMessageId(const QString& dayKey) const override {
        const auto found = m_lastSeen.constFind(dayKey);
        return found == m_lastSeen.cend() ? std::nullopt : std::optional<QString>(*found);
    }
    void setLastSeenMessageId(const std::optional<QString>& messageId,
                              const QString& dayKey) override {
        if (messageId)
            m_lastSeen.insert(dayKey, *messageId);
        else
            m_lastSeen.remove(dayKey);
    }
    QMap<QString, CardActionRecord> loadCardActions() const override { return m_cardActions; }
    void setCardAction(const std::optional<CardActionRecord>& record,
                       const QString& toolCallId) override {
        if (record)
            m_cardActions.insert(toolCallId, *record);
        else
            m_cardActions.remove(toolCallId);
    }
    void setFoodVisibility(bool isPublic, const QString& foodId) override {
        m_foodVisibility.insert(foodId, isPublic);
    }
    std::optional<bool> foodVisibility(const QString& foodId) const override {
        const auto found = m_foodVisibility.constFind(foodId);
        return found == m_foodVisibility.cend() ? std::nullopt : std::optional<bool>(*found);
    }

private:
    QHash<QString, QList<UIMessage>> m_messages;
    QHash<QString, QString> m_lastSeen;
    QMap<QString, CardActionRecord> m_cardActions;
    QHash<QString, bool> m_foodVisibility;
};
