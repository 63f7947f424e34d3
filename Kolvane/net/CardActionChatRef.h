#pragma once

#include "net/CardActionType.h"

#include <QJsonObject>
#include <QString>

#include <optional>

// The reference from an action on a chat tool card back to the thread, message
// and tool call it came from, so that the backend can record the action in the
// conversation.
struct CardActionChatRef {
    struct Action {
        struct Value {
            bool isPublic = false;
            QJsonObject toJson() const;
            friend bool operator==(const Value&, const Value&) = default;
        };

        QString id; // a new random UUID per attempt, upper case
        CardActionType type = CardActionType::discarded;
        std::optional<Value> value; // only for setVisibility

        // An action with a fresh id; the visibility value only for setVisibility.
        static Action make(CardActionType type, std::optional<bool> isPublic = std::nullopt);

        QJsonObject toJson() const;
        friend bool operator==(const Action&, const Action&) = default;
    };

    QString threadId;
    QString messageId;
    QString toolCallId;
    Action action;
    QString source = QStringLiteral("ios"); // the backend's name for the native app

    QJsonObject toJson() const;
    friend bool operator==(const CardActionChatRef&, const CardActionChatRef&) = default;
};
