#pragma once

#include <QLockFile>
#include <QString>

#include <memory>

// One running app per data folder. Two apps on one folder would each keep
// their own copy of the settings, the cache and the queues, and each write
// over what the other saved; the lock is taken in the folder itself, so it
// holds wherever the folder is reached from (a second machine on a shared
// home too), even when the single-instance socket is not there.
class DataFolderLock {
public:
    // Takes the lock in `folder` (made private when missing). The lock
    // lasts as long as this object. A folder that cannot be made or written
    // is no one's to share: the app runs without the lock, and saves nothing
    // there anyway.
    explicit DataFolderLock(const QString& folder);
    DataFolderLock(const DataFolderLock&) = delete;
    DataFolderLock& operator=(const DataFolderLock&) = delete;

    // Whether another running app holds the folder: this one must not start.
    bool refused() const { return !m_refusal.isEmpty(); }
    // Why, in words for the person who started the app; empty unless refused.
    QString refusal() const { return m_refusal; }

    static QString lockFileName() { return QStringLiteral("kolvane.lock"); }

private:
    std::unique_ptr<QLockFile> m_lock;
    QString m_refusal;
};
