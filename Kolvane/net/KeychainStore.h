#pragma once

#include "net/SessionPayload.h"

#include <QFile>
#include <QMutex>
#include <QString>
#include <QUrl>

#include <optional>

// Keeps the one sign-in session between launches, in a small JSON file that
// only its owner can read: the folder is 0700 and the file 0600 from the
// moment it is created. Nothing is kept in memory, so every reader sees the
// latest save or removal at once. Synchronous; any thread may call it.
class KeychainStore {
public:
    // The largest session file that is read.
    static constexpr qint64 maxFileBytes = 64 * 1024;

    // The app's session folder: "com.kolvane.app" in the user's data folder;
    // empty when the platform gives none.
    static QString defaultDirectory();

    // A store whose session file lives in `directory` (created when missing).
    explicit KeychainStore(QString directory, QString account = QStringLiteral("session-v2"));

    // The session file, which need not exist. Creates the store's folder
    // (0700) when missing and tightens it when it is the user's and wider.
    // Throws FileSystemError when the folder cannot be made or used.
    QUrl sessionFileURL() const;

    // The stored session; nothing when there is no file, when its contents do
    // not read as a session, or when it is larger than maxFileBytes (the file
    // is then left as it is, and the log says why it was dropped, once for
    // each state of the file). Throws FileSystemError when the file exists but
    // cannot be read.
    std::optional<SessionPayload> load() const;

    // Replaces the session file in one step; a reader sees the old file or
    // the new one, never part of one. Throws FileSystemError, leaving the old
    // file whole, when the new one cannot be written or made owner-only.
    void save(const SessionPayload& payload);

    // Removes the session file; no file is no error. Throws FileSystemError.
    void remove();

    const QString& directory() const { return m_directory; }

private:
    QString preparedFilePath() const;
    void reportDropped(const QString& what, const QFile& file) const; // m_mutex held

    QString m_directory;
    QString m_account;
    mutable QMutex m_mutex;
    mutable QString m_reportedState;
};
