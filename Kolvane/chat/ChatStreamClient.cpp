#include "chat/ChatStreamClient.h"

ChatTurnMessage ChatStreamClient::userParts(const QString& messageId, const QString& text,
                                            const QList<ChatTurnMessage::File>& files,
                                            const std::optional<ReplyToData>& replyTo) {
    ChatTurnMessage message{messageId, QStringLiteral("user"), {}};
    for (const ChatTurnMessage::File& file : files) {
        QMap<QString, JSONValue> part{
            {QStringLiteral("type"), JSONValue::fromString(QStringLiteral("file"))},
            {QStringLiteral("mediaType"), JSONValue::fromString(file.mediaType)},
            {QStringLiteral("url"), JSONValue::fromString(file.url)},
        };
        if (file.filename)
            part.insert(QStringLiteral("filename"), JSONValue::fromString(*file.filename));
        message.parts.append(JSONValue::fromObject(part));
    }
    if (!text.isEmpty()) {
        message.parts.append(JSONValue::fromObject({
            {QStringLiteral("type"), JSONValue::fromString(QStringLiteral("text"))},
            {QStringLiteral("text"), JSONValue::fromString(text)},
        }));
    }
    if (replyTo) {
        message.parts.append(JSONValue::fromObject({
            {QStringLiteral("type"), JSONValue::fromString(QStringLiteral("data-replyTo"))},
            {QStringLiteral("data"), JsonReader(replyTo->toJson()).read<JSONValue>()},
        }));
    }
    return message;
}
