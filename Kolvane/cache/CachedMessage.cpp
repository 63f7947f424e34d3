#include "cache/CachedMessage.h"

CachedMessage CachedMessage::fromMessage(const UIMessage& message, const QString& dayKey,
                                         qint64 orderIndex, const QDateTime& fetchedAt) {
    return {message.id,
            dayKey,
            message.role == UIMessage::Role::assistant ? QStringLiteral("assistant")
                                                       : QStringLiteral("user"),
            UIMessage::partsToJson(message.parts),
            orderIndex,
            fetchedAt};
}

std::optional<UIMessage> CachedMessage::toMessage(const CachedMessage& row) {
    UIMessage message;
    try {
        message.parts = UIMessage::partsFromJson(row.partsJSON);
    } catch (const DecodingError&) {
        return std::nullopt;
    }
    message.id = row.id;
    message.role =
        row.role == QLatin1String("user") ? UIMessage::Role::user : UIMessage::Role::assistant;
    return message;
}
