#pragma once

#include "chat/HistoryThread.h"

#include <QString>
#include <qcoro/qcorotask.h>

#include <optional>

class APIClient;

// Finds the backend's thread of one day: the first thread of that day in the
// order the backend lists them. When the day is not on the first page of the
// list, the pages that `nextCursor` names are read too, up to a bound, so
// that an older day is not taken for a day without history.
class HistoryThreadLookup {
public:
    // The most pages one lookup reads.
    static constexpr int maxPages = 20;

    // Nothing when no page read holds the day, or when a page after the
    // first fails (other than a rejected session): the day then counts as
    // not found. The first page throws APIError (and FileSystemError) as the
    // backend client does.
    static QCoro::Task<std::optional<HistoryThread>> find(APIClient* api, QString dayKey);
};
