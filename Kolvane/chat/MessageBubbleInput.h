#pragma once

#include "chat/UIMessage.h"
#include "chat/tools/CardActionRecord.h"

#include <QMap>
#include <QSet>
#include <QString>

#include <optional>

class DayStateStore;

// The values a message bubble is drawn from, without its callbacks: the list
// redraws a row only when this compares unequal to what the row was drawn
// with. The callbacks go through the screen model, which outlives every row,
// so a row kept because it compared equal never calls a stale one. The
// screen-wide values come narrowed to the message: the highlight only when it
// is on this message, the card sets and records only of its own tool calls.
struct MessageBubbleInput {
    UIMessage message;
    bool isSendDisabled = false;
    bool inFlight = false;
    bool isTurnStreaming = false;
    std::optional<double> turnDuration;
    std::optional<QString> highlightedAnchor;
    QSet<QString> keptMemoryCallIds;
    QSet<QString> dismissedMemoryCallIds;
    QSet<QString> undoneMemoryCallIds;
    QSet<QString> handledUsdaRecoveryCallIds;
    QMap<QString, CardActionRecord> cardActions;
    const DayStateStore* dayState = nullptr; // compared by identity

    // The fourteen comparisons, in order: id, role, parts, the three flags,
    // duration, anchor, the four sets, the card actions, the day store.
    friend bool operator==(const MessageBubbleInput& a, const MessageBubbleInput& b);

    // The texts of the message's text parts joined with newlines.
    static QString messageText(const UIMessage& message);
    // The urls of the file parts whose media type starts with "image/".
    static QStringList imageReferences(const UIMessage& message);
    // "<message id>#part<index>".
    static QString partAnchor(const QString& messageId, int partIndex);
};
