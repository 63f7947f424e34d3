#pragma once

#include "chat/UIMessage.h"

#include <QList>
#include <QString>

#include <optional>

class DayStateStore;

// One assistant message's parts split for drawing: the turn's activity
// (reasoning, tools shown as activity, every text but the last), the parts
// shown as cards or rows, and the final text.
struct TurnLayout {
    struct ActivityItem {
        QString id;
        QString text;
        bool isStreaming = false;
        int partIndex = -1;
    };
    struct CardPart {
        UIMessage::Part part;
        int partIndex = -1;
        // "card-<callId>" for a tool part, "card-idx-<index>" for any other.
        QString id() const;
    };
    struct FinalText {
        QString id;
        QString text;
        int partIndex = -1;
    };

    QList<ActivityItem> activity;
    QList<CardPart> cards;
    std::optional<FinalText> finalText;

    // A tool part is a card when the loaded day maps its name to "card", or,
    // without a map, when it is one of the card tools.
    static TurnLayout build(const QList<UIMessage::Part>& parts, const DayStateStore* dayState);
};
