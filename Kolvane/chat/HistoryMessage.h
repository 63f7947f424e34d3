#pragma once

#include "chat/HistoryPart.h"
#include "chat/UIMessage.h"
#include "net/JSONValue.h"
#include "net/JsonReader.h"

#include <QList>
#include <QString>

#include <optional>

// A message of one chat thread as the backend serves it.
struct HistoryMessage {
    QString id;
    QString role; // "user" or "assistant" as the backend writes it; any text is accepted
    QList<HistoryPart> parts;
    // The same parts as plain JSON, for readers that need keys the decoded
    // parts do not keep; empty when they do not read as JSON values.
    QList<JSONValue> rawParts;
    std::optional<QString> createdAt;

    static HistoryMessage fromJson(const JsonReader& json);

    // The chat's form of the message. Empty text parts and parts of unknown
    // type are dropped (the latter logged); text and reasoning parts get ids
    // from the message id and their position among all history parts.
    UIMessage toUIMessage() const;

    friend bool operator==(const HistoryMessage&, const HistoryMessage&) = default;
};

// The answer of GET "/api/chat/threads/<id>/messages".
struct HistoryMessageList {
    QList<HistoryMessage> messages;

    static HistoryMessageList fromJson(const JsonReader& json) {
        return {json.read<QList<HistoryMessage>>(QStringLiteral("messages"))};
    }
};
