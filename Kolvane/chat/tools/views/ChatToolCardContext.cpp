#include "chat/tools/views/ChatToolCardContext.h"

#include "chat/ChatBubbleActions.h"
#include "chat/ChatScreenModel.h"

#include <QPointer>

ToolCardContext chatToolCardContext(ChatScreenModel& screen) {
    ToolCardContext cards;
    cards.actions = &screen.bubbles();
    // The memory cards' choices go to the chat store through the screen.
    QPointer<ChatBubbleActions> bubbles(&screen.bubbles());
    cards.onKeepMemory = [bubbles](const QString& callId, const ProposeMemoryOutput& output) {
        if (bubbles)
            bubbles->keepMemory(callId, output);
    };
    cards.onDismissMemory = [bubbles](const QString& callId) {
        if (bubbles)
            bubbles->dismissMemory(callId);
    };
    cards.onUndoMemory = [bubbles](const QString& callId, const QString& memoryId) {
        if (bubbles)
            bubbles->undoMemory(callId, memoryId);
    };
    return cards;
}
