#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

// A failed operation of the cache store: the statement could not be prepared
// or run, or its transaction could not begin or commit. Thrown by CacheStore
// and caught by LocalCache, which logs it; nothing outside the cache sees it.
class CacheStoreError : public std::exception {
public:
    explicit CacheStoreError(QString description, bool damaged = false)
        : m_description(std::move(description))
        , m_what(m_description.toUtf8())
        , m_damaged(damaged) {}

    const QString& description() const { return m_description; }
    // The file itself is unusable (not a database, corrupt, or written by a
    // newer schema), as opposed to a passing condition such as a lock held by
    // another process, a full disk or a read-only file.
    bool damaged() const { return m_damaged; }
    const char* what() const noexcept override { return m_what.constData(); }

private:
    QString m_description;
    QByteArray m_what;
    bool m_damaged = false;
};
