#pragma once

#include "chat/tools/views/ToolCardRegistry.h"

class ChatScreenModel;

// What the chat screen gives the tool cards it hosts: the plan buttons reach
// the chat store's card actions, a USDA way forward is marked handled and its
// prompt put in the composer (not sent), a food's visibility goes through the
// store, and an entry tap opens the amount editor. The guest flag and the
// device's remembered visibilities are the app's to add.
ToolCardContext chatToolCardCallbacks(ChatScreenModel& screen);
