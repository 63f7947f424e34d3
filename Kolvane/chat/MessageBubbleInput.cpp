#include "chat/MessageBubbleInput.h"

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
    QStringList texts;
    for (const UIMessage::Part& part : message.parts)
        if (const auto* text = part.asText())
            texts.append(text->text);
    return texts.join(QLatin1Char('\n'));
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
