#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>

// The cached copy of one chat thread of the history list.
struct CachedThread {
    QString id;                         // the backend's thread id; unique
    QString threadLocalDate;            // the thread's day key
    QString createdAt;                  // as the backend sent it
    std::optional<QByteArray> jsonData; // the whole HistoryThread; absent when it would not encode
    QDateTime fetchedAt;                // when the row was written

    friend bool operator==(const CachedThread&, const CachedThread&) = default;
};
