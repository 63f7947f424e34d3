#pragma once

#include "chat/ChatHistoryStorage.h"

class LocalCache;

// The drawer history's storage on the device: threads in the local cache's
// store, values in its user defaults.
class LocalChatHistoryStorage : public ChatHistoryStorage {
public:
    explicit LocalChatHistoryStorage(LocalCache* cache);

    QList<HistoryThread> threads() override;
    void replaceThreads(const QList<HistoryThread>& threads) override;
    std::optional<QByteArray> defaultsData(const QString& key) override;
    void setDefaultsData(const QString& key, const QByteArray& data) override;

private:
    LocalCache* m_cache;
};
