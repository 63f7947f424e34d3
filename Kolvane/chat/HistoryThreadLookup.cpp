#include "chat/HistoryThreadLookup.h"

#include "chat/ChatHistoryEndpoints.h"
#include "chat/ChatHistoryLog.h"
#include "net/APIClient.h"

#include <QSet>

QCoro::Task<std::optional<HistoryThread>> HistoryThreadLookup::find(APIClient* api,
                                                                    QString dayKey) {
    QSet<QString> seenCursors;
    std::optional<QString> cursor;
    for (int page = 0; page < maxPages; ++page) {
        // Built apart from the co_await: GCC 12 frees a temporary of a
        // conditional expression inside co_await twice.
        Endpoint<HistoryThreadList> endpoint =
            cursor ? Endpoints::chatThreads(*cursor) : Endpoints::chatThreads();
        const HistoryThreadList list = co_await api->request(std::move(endpoint));
        for (const HistoryThread& thread : list.threads) {
            if (thread.threadLocalDate == dayKey)
                co_return thread;
        }
        // No further page, or one that was read already.
        if (!list.nextCursor || list.nextCursor->isEmpty() ||
            seenCursors.contains(*list.nextCursor))
            co_return std::nullopt;
        seenCursors.insert(*list.nextCursor);
        cursor = list.nextCursor;
    }
    qCWarning(lcChatHistory, "no thread for %s within %d pages of threads", qUtf8Printable(dayKey),
              maxPages);
    co_return std::nullopt;
}
