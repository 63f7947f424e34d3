#include "chat/tools/views/ChatToolCardContext.h"

#include "chat/ChatScreenModel.h"

ToolCardContext chatToolCardContext(ChatScreenModel& screen) {
    ToolCardContext cards;
    cards.actions = &screen.bubbles();
    return cards;
}
