#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

// A failed operation of the cache store: the statement could not be prepared
// or run, or its transaction could not begin or commit. Thrown by CacheStore
// and caught by LocalCache, which logs it; nothing outside the cache sees it.
class CacheStoreError : public std::exception {
public:
    explicit CacheStoreError(QString description)
        : m_description(std::move(description))
        , m_what(m_description.toUtf8()) {}

    const QString& description() const { return m_description; }
    const char* what() const noexcept override { return m_what.constData(); }

private:
    QString m_description;
    QByteArray m_what;
};
