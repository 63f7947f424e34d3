/*
 * Backs the history storage with a plain list and a hash. Threads are kept in the order given and
 * sorted on a copy at each read.
 */
#include "chat/ChatHistoryStorage.h"

#include <algorithm>

QList<HistoryThread> InMemoryChatHistoryStorage::threads() {
    QList<HistoryThread> sorted = m_threads;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const HistoryThread& lhs, const HistoryThread& rhs) {
                         // Later days sort first; threads of the same day keep their stored order,
                         // as the sort is stable.
                         return lhs.threadLocalDate > rhs.threadLocalDate;
                     });
    return sorted;
}

void InMemoryChatHistoryStorage::replaceThreads(const QList<HistoryThread>& threads) {
    m_threads = threads;
}

std::optional<QByteArray> InMemoryChatHistoryStorage::defaultsData(const QString& key) {
    const auto it = m_defaults.constFind(key);
    // A stored empty value is still returned as a value; only a missing key gives none.
    if (it == m_defaults.constEnd())
        return std::nullopt;
    return *it;
}

void InMemoryChatHistoryStorage::setDefaultsData(const QString& key, const QByteArray& data) {
    m_defaults.insert(key, data);
}
