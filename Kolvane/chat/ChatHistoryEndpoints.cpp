/*
 * Describes the signed-in GET requests for the chat history: the thread list, by page, and the
 * messages of one thread.
 */
#include "chat/ChatHistoryEndpoints.h"

#include "net/RouteBuilding.h"

Endpoint<HistoryThreadList> Endpoints::chatThreads() {
    return RouteBuilding::make<HistoryThreadList>(
        HTTPMethod::GET, QStringLiteral("/api/chat/threads"), std::nullopt, RouteAccess::signedIn);
}

Endpoint<HistoryThreadList> Endpoints::chatThreads(const QString& cursor) {
    // The cursor travels as a query item, so the path stays that of the first page and callers
    // pass the cursor as they received it.
    return RouteBuilding::make<HistoryThreadList>(
        HTTPMethod::GET, QStringLiteral("/api/chat/threads"), std::nullopt, RouteAccess::signedIn,
        {URLQueryItem{QStringLiteral("cursor"), cursor}});
}

Endpoint<HistoryMessageList> Endpoints::threadMessages(const QString& threadId) {
    return RouteBuilding::make<HistoryMessageList>(
        HTTPMethod::GET,
        RouteBuilding::pathWithId(QStringLiteral("/api/chat/threads/"), threadId,
                                  QStringLiteral("/messages")),
        std::nullopt, RouteAccess::signedIn);
}
