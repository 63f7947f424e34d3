#include "chat/tools/views/ChatToolCardContext.h"

#include "chat/ChatBubbleActions.h"
#include "chat/ChatScreenModel.h"

ToolCardContext chatToolCardContext(ChatScreenModel& screen) {
    ToolCardContext cards;
    // The cards' choices, the memory cards' too, go to the chat store
    // through the screen.
    cards.actions = &screen.bubbles();
    return cards;
}
