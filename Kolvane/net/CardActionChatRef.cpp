/*
 * Builds card actions and writes them, with their chat reference, as nested JSON.
 */
#include "net/CardActionChatRef.h"

#include "net/JsonFields.h"

#include <QUuid>

QJsonObject CardActionChatRef::Action::Value::toJson() const {
    return {{QStringLiteral("isPublic"), isPublic}};
}

CardActionChatRef::Action CardActionChatRef::Action::make(CardActionType type,
                                                          std::optional<bool> isPublic) {
    Action action;
    // Each call draws a new id, so reuse the same Action if the id must stay the same.
    action.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    action.type = type;
    // A missing isPublic counts as false here; for other types a passed isPublic is ignored.
    if (type == CardActionType::setVisibility)
        action.value = Value{isPublic.value_or(false)};
    return action;
}

QJsonObject CardActionChatRef::Action::toJson() const {
    QJsonObject object{{QStringLiteral("id"), id}, {QStringLiteral("type"), ::toString(type)}};
    // Without a value the key is left out.
    JsonFields::putIfPresent(object, QStringLiteral("value"), value);
    return object;
}

QJsonObject CardActionChatRef::toJson() const {
    return {{QStringLiteral("threadId"), threadId},
            {QStringLiteral("messageId"), messageId},
            {QStringLiteral("toolCallId"), toolCallId},
            {QStringLiteral("action"), action.toJson()},
            {QStringLiteral("source"), source}};
}
