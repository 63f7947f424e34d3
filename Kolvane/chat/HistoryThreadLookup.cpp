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
        HistoryThreadList list;
        if (!cursor) {
            list = co_await api->request(std::move(endpoint));
        } else {
            // Following the cursor is our own reach beyond the first page: a
            // backend that refuses it leaves the day as the first page alone
            // would, not found. A rejected session still reaches the caller.
            std::optional<APIError> failure;
            try {
                list = co_await api->request(std::move(endpoint));
            } catch (const APIError& error) {
                if (error.kind() == APIError::Case::unauthorized)
                    throw;
                failure = error;
            }
            if (failure) {
                qCWarning(lcChatHistory, "thread page after the first failed: %s",
                          qUtf8Printable(failure->debugDescription()));
                co_return std::nullopt;
            }
        }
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
