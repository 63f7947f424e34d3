#pragma once

#include "net/JSONValue.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

// One message of the conversation as POST "/api/chat" carries it: parts are
// the stream protocol's JSON objects discriminated by "type", not the cached
// form of UIMessage.
struct ChatTurnMessage {
    QString id;
    QString role; // "user" or "assistant"
    QList<JSONValue> parts;

    // An attachment of a user message in wire form.
    struct File {
        QString mediaType;
        QString url;
        std::optional<QString> filename;
        friend bool operator==(const File&, const File&) = default;
    };

    // Throws EncodingError when a part holds a number JSON cannot carry.
    QJsonObject toJson() const;

    friend bool operator==(const ChatTurnMessage&, const ChatTurnMessage&) = default;
};

// The body of POST "/api/chat". The greeting flag of the protocol is never
// set by this app, so it is never written.
struct ChatTurnBody {
    QList<ChatTurnMessage> messages;
    std::optional<QString> date; // the turn's day key; left out when absent

    QJsonObject toJson() const;
};

// The value without any member named exactly "providerMetadata", at any depth.
JSONValue removingProviderMetadata(const JSONValue& value);
