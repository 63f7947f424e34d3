#pragma once

#include "chat/tools/views/ToolCardRegistry.h"

class ChatScreenModel;

// What the chat screen gives the tool cards it hosts: the plan buttons reach
// the chat store's card actions, a USDA way forward is marked handled and its
// prompt put in the composer (not sent), a food's visibility goes through the
// store (with the device's remembered visibility and the guest flag), a
// proposed food is added through the store, and an entry tap opens the
// amount editor.
ToolCardContext chatToolCardCallbacks(ChatScreenModel& screen);
