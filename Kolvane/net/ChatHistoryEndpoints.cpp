#include "net/ChatHistoryEndpoints.h"

#include "net/RouteBuilding.h"

Endpoint<HistoryMessageList> Endpoints::threadMessages(const QString& threadId) {
    return RouteBuilding::make<HistoryMessageList>(
        HTTPMethod::GET,
        RouteBuilding::pathWithId(QStringLiteral("/api/chat/threads/"), threadId,
                                  QStringLiteral("/messages")),
        std::nullopt, RouteAccess::signedIn);
}
