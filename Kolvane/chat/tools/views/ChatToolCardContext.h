#pragma once

#include "chat/tools/views/ToolCardRegistry.h"

class ChatScreenModel;

// What the chat screen gives the tool cards it hosts: they act through the
// screen's bubble actions (the store's card actions, with the composer and
// the amount editor of this screen), and the language card sends its answer
// through the client.
ToolCardContext chatToolCardContext(ChatScreenModel& screen);
