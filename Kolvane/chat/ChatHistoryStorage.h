#pragma once

#include "chat/HistoryThread.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <optional>

// What the drawer's history store keeps outside itself: the chat threads of
// the local cache and its one value in the user defaults.
class ChatHistoryStorage {
public:
    virtual ~ChatHistoryStorage() = default;

    // Every cached thread, newest day first.
    virtual QList<HistoryThread> threads() = 0;
    // Replaces every cached thread by these; failures are logged, not thrown.
    virtual void replaceThreads(const QList<HistoryThread>& threads) = 0;

    // The data value stored under a user-defaults key; none when there is none.
    virtual std::optional<QByteArray> defaultsData(const QString& key) = 0;
    virtual void setDefaultsData(const QString& key, const QByteArray& data) = 0;
};

// Keeps threads and values in memory for the life of the process; for tests of
// the history store.
class InMemoryChatHistoryStorage : public ChatHistoryStorage {
public:
    QList<HistoryThread> threads() override;
    void replaceThreads(const QList<HistoryThread>& threads) override;
    std::optional<QByteArray> defaultsData(const QString& key) override;
    void setDefaultsData(const QString& key, const QByteArray& data) override;

private:
    QList<HistoryThread> m_threads;
    QHash<QString, QByteArray> m_defaults;
};
