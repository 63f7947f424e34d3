/*
 * Forwards threads to LocalCache's methods, but values go directly to its user defaults.
 */
#include "cache/LocalChatHistoryStorage.h"

#include "cache/LocalCache.h"
#include "platform/UserDefaults.h"

LocalChatHistoryStorage::LocalChatHistoryStorage(LocalCache* cache)
    : m_cache(cache) {}

QList<HistoryThread> LocalChatHistoryStorage::threads() {
    return m_cache->threads();
}

void LocalChatHistoryStorage::replaceThreads(const QList<HistoryThread>& threads) {
    m_cache->replaceThreads(threads);
}

std::optional<QByteArray> LocalChatHistoryStorage::defaultsData(const QString& key) {
    return m_cache->defaults().dataValue(key);
}

// The key is used as it stands in the settings LocalCache shares, so it must differ from that
// class's own keys.
void LocalChatHistoryStorage::setDefaultsData(const QString& key, const QByteArray& data) {
    m_cache->defaults().setData(key, data);
}
