/*
 * Decides whether a bubble's inputs have changed and derives from a message the strings and urls a
 * bubble needs. The helpers are static and read only their arguments.
 */
#include "chat/MessageBubbleInput.h"

// A field added to the struct must be added here too, or a change to it alone would not redraw the
// row. The store is compared by pointer, so changes inside it go unnoticed here.
bool operator==(const MessageBubbleInput& a, const MessageBubbleInput& b) {
    return a.message.id == b.message.id && a.message.role == b.message.role &&
           a.message.parts == b.message.parts && a.isSendDisabled == b.isSendDisabled &&
           a.inFlight == b.inFlight && a.isTurnStreaming == b.isTurnStreaming &&
           a.turnDuration == b.turnDuration && a.highlightedAnchor == b.highlightedAnchor &&
           a.keptMemoryCallIds == b.keptMemoryCallIds &&
           a.dismissedMemoryCallIds == b.dismissedMemoryCallIds &&
           a.undoneMemoryCallIds == b.undoneMemoryCallIds &&
           a.handledUsdaRecoveryCallIds == b.handledUsdaRecoveryCallIds &&
           a.cardActions == b.cardActions && a.dayState == b.dayState;
}

QString MessageBubbleInput::messageText(const UIMessage& message) {
    // A message of one text part (most answers) is that part's text, shared
    // rather than copied.
    QString joined;
    bool first = true;
    for (const UIMessage::Part& part : message.parts) {
        if (const auto* text = part.asText()) {
            // The flag, not an empty result, marks the first part: texts "" and "a" join to a
            // newline followed by "a".
            if (first)
                joined = text->text;
            else
                joined += QLatin1Char('\n') + text->text;
            first = false;
        }
    }
    return joined;
}

QStringList MessageBubbleInput::imageReferences(const UIMessage& message) {
    QStringList urls;
    for (const UIMessage::Part& part : message.parts)
        if (const auto* file = part.asFile(); file && file->mediaType.startsWith(u"image/"))
            urls.append(file->url);
    return urls;
}

QString MessageBubbleInput::partAnchor(const QString& messageId, int partIndex) {
    return messageId + QStringLiteral("#part") + QString::number(partIndex);
}
