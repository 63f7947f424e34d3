#pragma once

#include <QLoggingCategory>

// The chat engine's log: the history conversion, the drawer's history store
// and the preparation of outgoing messages.
Q_DECLARE_LOGGING_CATEGORY(lcChatHistory)
