#pragma once

#include "chat/HistoryMessage.h"
#include "chat/HistoryThread.h"
#include "net/Endpoint.h"

// The chat history: the list of threads (one per local day) and the messages
// of one thread. The thread id goes into the path as one segment; an id that
// cannot (empty, "." or "..") leaves the path empty and the client refuses
// the request.

namespace Endpoints {

// GET /api/chat/threads: the first page of threads, no query.
Endpoint<HistoryThreadList> chatThreads();

// GET /api/chat/threads?cursor=<cursor>: the page that a list's `nextCursor` names.
Endpoint<HistoryThreadList> chatThreads(const QString& cursor);

// GET /api/chat/threads/<id>/messages
Endpoint<HistoryMessageList> threadMessages(const QString& threadId);

} // namespace Endpoints
