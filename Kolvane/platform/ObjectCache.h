#pragma once

#include <QHash>
#include <QMutex>
#include <QMutexLocker>

#include <list>
#include <optional>
#include <utility>

// A bounded in-memory cache that any thread may use: at most `countLimit`
// entries and, when `costLimit` is above zero, at most that total cost. The
// least recently used entries leave first. An entry that alone costs more
// than the whole cache may hold is not kept. Values are copied in and out, so
// hold implicitly shared or reference-counted values.
template <typename Key, typename Value>
class ObjectCache {
public:
    ObjectCache(int countLimit, qint64 costLimit = 0)
        : m_countLimit(countLimit)
        , m_costLimit(costLimit) {}

    std::optional<Value> object(const Key& key) {
        QMutexLocker lock(&m_mutex);
        const auto found = m_index.find(key);
        if (found == m_index.end())
            return std::nullopt;
        m_order.splice(m_order.begin(), m_order, found.value());
        return found.value()->value;
    }

    // Gives false when the entry was not kept (it costs more than the limit).
    bool insert(const Key& key, Value value, qint64 cost = 0) {
        QMutexLocker lock(&m_mutex);
        removeLocked(key);
        if (m_countLimit <= 0 || (m_costLimit > 0 && cost > m_costLimit))
            return false;
        m_order.push_front(Entry{key, std::move(value), cost});
        m_index.insert(key, m_order.begin());
        m_totalCost += cost;
        while (int(m_order.size()) > m_countLimit || (m_costLimit > 0 && m_totalCost > m_costLimit))
            removeLocked(m_order.back().key);
        return true;
    }

    void remove(const Key& key) {
        QMutexLocker lock(&m_mutex);
        removeLocked(key);
    }

    void clear() {
        QMutexLocker lock(&m_mutex);
        m_order.clear();
        m_index.clear();
        m_totalCost = 0;
    }

    int count() const {
        QMutexLocker lock(&m_mutex);
        return int(m_order.size());
    }
    qint64 totalCost() const {
        QMutexLocker lock(&m_mutex);
        return m_totalCost;
    }
    int countLimit() const { return m_countLimit; }
    qint64 costLimit() const { return m_costLimit; }

private:
    struct Entry {
        Key key;
        Value value;
        qint64 cost;
    };

    void removeLocked(const Key& key) {
        const auto found = m_index.find(key);
        if (found == m_index.end())
            return;
        m_totalCost -= found.value()->cost;
        m_order.erase(found.value());
        m_index.erase(found);
    }

    const int m_countLimit;
    const qint64 m_costLimit;
    mutable QMutex m_mutex;
    std::list<Entry> m_order; // most recent first
    QHash<Key, typename std::list<Entry>::iterator> m_index;
    qint64 m_totalCost = 0;
};
