#include "chat/ChatHistoryLog.h"

// Defines the category once for all users of the header.
Q_LOGGING_CATEGORY(lcChatHistory, "com.kolvane.app.ChatHistory")
