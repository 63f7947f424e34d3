#include "platform/DataFolderLock.h"

#include "platform/FileSystemError.h"
#include "platform/PrivateFolder.h"

#include <QDir>
#include <QLoggingCategory>
#include <QSysInfo>

namespace {
Q_LOGGING_CATEGORY(lcDataFolder, "com.kolvane.app.DataFolder")
}

DataFolderLock::DataFolderLock(const QString& folder) {
    if (folder.isEmpty())
        return;
    try {
        makePrivateFolder(folder);
    } catch (const FileSystemError& error) {
        qCWarning(lcDataFolder).noquote()
            << "running without the data folder's lock:" << error.description();
        return;
    }
    m_lock = std::make_unique<QLockFile>(QDir(folder).filePath(lockFileName()));
    // A lock is never taken over for its age, only when its process is gone
    // from this machine: the lock of an app on another machine that shares
    // the folder stays until that app quits.
    m_lock->setStaleLockTime(0);
    if (m_lock->tryLock(0))
        return;
    if (m_lock->error() != QLockFile::LockFailedError) {
        qCWarning(lcDataFolder).noquote()
            << "running without the data folder's lock: it cannot be made in"
            << QDir::toNativeSeparators(folder);
        return;
    }
    qint64 pid = 0;
    QString host;
    QString application;
    const QString holder = m_lock->getLockInfo(&pid, &host, &application)
                               ? QStringLiteral(" (process %1 on %2)").arg(pid).arg(host)
                               : QString();
    m_refusal = QStringLiteral("Kolvane is already running with the data folder %1%2. Quit it "
                               "before starting Kolvane again: two at once would each write "
                               "over what the other saved.")
                    .arg(QDir::toNativeSeparators(folder), holder);
    // Only this machine can tell that a process of its own is gone.
    if (!host.isEmpty() && host != QSysInfo::machineHostName())
        m_refusal += QStringLiteral(" If it no longer runs on %1, remove %2.")
                         .arg(host, QDir::toNativeSeparators(m_lock->fileName()));
    qCWarning(lcDataFolder).noquote() << m_refusal;
}
