#pragma once

#include "cache/CachedDayState.h"
#include "cache/CachedMessage.h"
#include "cache/CachedThread.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// The SQLite file behind the local cache: three tables, one per record type,
// each keyed by its record's unique first field. Every operation runs in one
// transaction, so it either happens whole or not at all, and the file is kept
// in write-ahead-log mode, so that a process killed mid-write leaves the last
// committed state.
//
// Opening never fails towards the caller: a file that is damaged (not a
// database, corrupt) or was written by a newer schema is replaced by an empty
// store (the cache holds nothing of record). Any other failure to open (a
// lock held by another process, a full disk, a read-only file) leaves the
// cache unavailable for this launch with the reason logged, and keeps the
// files for the next one. The operations of an unavailable store throw
// CacheStoreError like any other failure.
//
// Belongs to the thread that created it (the GUI thread).
class CacheStore {
public:
    // The version of the schema this build writes; stored in the file's
    // user_version. Older files are migrated step by step on open.
    static constexpr int schemaVersion = 2;
    // How long opening the store waits for a lock another process holds,
    // and how long each later statement waits (SQLite's busy time-outs).
    static constexpr int openBusyTimeoutMs = 500;
    static constexpr int busyTimeoutMs = 5000;

    explicit CacheStore(QString filePath);
    // Loads the SQLite driver plug-in (and SQLite with it) ahead of the first
    // store, so that opening that store does not wait for it. Safe from any
    // thread: the app calls it on a thread of its own while its window
    // shows the splash; a store opened meanwhile waits for the load to end.
    static void loadDriver();
    ~CacheStore();
    CacheStore(const CacheStore&) = delete;
    CacheStore& operator=(const CacheStore&) = delete;

    QString filePath() const { return m_filePath; }
    bool isAvailable() const { return m_available; }
    // Why the store is unavailable; empty when it is available.
    QString unavailableReason() const { return m_unavailableReason; }

    std::optional<CachedDayState> dayState(const QString& date);
    // Inserts the row, or replaces the one with the same date.
    void upsertDayState(const CachedDayState& row);

    // Every thread, newest day first.
    QList<CachedThread> threads();
    // Replaces every thread row by `rows`, all or nothing.
    void replaceThreads(const QList<CachedThread>& rows);

    // The day's messages by ascending order index.
    QList<CachedMessage> messages(const QString& day);
    // Replaces the day's messages by `rows`, all or nothing; other days stay.
    void replaceMessages(const QString& day, const QList<CachedMessage>& rows);
    // Up to `limit` distinct day keys of cached messages, newest first.
    QStringList recentMessageDays(int limit);
    // The messages of the `limit` newest message days, read in one
    // transaction.
    QList<CachedMessage> messagesOfRecentDays(int limit);

    void deleteAllMessages();
    void deleteAllThreads();
    void deleteAllDayStates();

    // Newest first by the ordering of day keys that the thread and day lists
    // use: text compared naturally, numbers inside it by value.
    static void sortDaysDescending(QStringList& days);

private:
    struct OpenFailure {
        QString reason;
        bool damaged = false; // the file is unusable and may be dropped
    };

    bool open(OpenFailure* error);
    void close();
    void removeFiles();
    void migrate(int fromVersion);
    void requireWritable();
    void requireAvailable() const;
    void inTransaction(const std::function<void()>& work);
    QStringList recentMessageDaysUnlocked(int limit);

    const QString m_filePath;
    const QString m_connectionName;
    QSqlDatabase m_db;
    bool m_available = false;
    QString m_unavailableReason;
};
