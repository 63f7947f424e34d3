#pragma once

#include "chat/HistoryMessage.h"
#include "net/Endpoint.h"

// The messages of one chat thread. The thread id goes into the path as one
// segment; an id that cannot (empty, "." or "..") leaves the path empty and
// the client refuses the request.

namespace Endpoints {

// GET /api/chat/threads/<id>/messages
Endpoint<HistoryMessageList> threadMessages(const QString& threadId);

} // namespace Endpoints
