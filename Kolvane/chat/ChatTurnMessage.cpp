/*
 * Turns a chat turn and its messages into the JSON that is posted, and strips provider metadata
 * from message parts. The body's toJson builds its array through each message's toJson, which
 * keeps the parts in list order.
 */
#include "chat/ChatTurnMessage.h"

#include <QJsonArray>

QJsonObject ChatTurnMessage::toJson() const {
    QJsonArray array;
    for (const JSONValue& part : parts)
        array.append(part.toJson());
    return {{QStringLiteral("id"), id},
            {QStringLiteral("role"), role},
            {QStringLiteral("parts"), array}};
}

QJsonObject ChatTurnBody::toJson() const {
    QJsonArray array;
    for (const ChatTurnMessage& message : messages)
        array.append(message.toJson());
    QJsonObject object{{QStringLiteral("messages"), array}};
    if (date)
        object.insert(QStringLiteral("date"), *date);
    return object;
}

JSONValue removingProviderMetadata(const JSONValue& value) {
    switch (value.kind()) {
    case JSONValue::Kind::object: {
        // The recursion edits this local map, so the caller's value stays as it was. The member is
        // removed before the descent, so nothing beneath it is visited.
        QMap<QString, JSONValue> members = value.toObject();
        members.remove(QStringLiteral("providerMetadata"));
        for (auto it = members.begin(); it != members.end(); ++it)
            it.value() = removingProviderMetadata(it.value());
        return JSONValue::fromObject(members);
    }
    case JSONValue::Kind::array: {
        QList<JSONValue> elements = value.toArray();
        for (JSONValue& element : elements)
            element = removingProviderMetadata(element);
        return JSONValue::fromArray(elements);
    }
    default:
        return value;
    }
}
