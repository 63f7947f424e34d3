/*
 * Checks what stands at a path with lstat, which looks at the entry itself and not at what a link
 * points to. makePrivateFolder() first creates the parents, then refuses a link or a non-folder,
 * and only then narrows the rights of an existing folder or makes a new one.
 */
#include "platform/PrivateFolder.h"

#include "platform/FileSystemError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace {
Q_LOGGING_CATEGORY(lcFiles, "com.kolvane.app.Files")
} // namespace

bool isLinkLeftAlone(const QString& path, const QString& purpose) {
    if (path.isEmpty())
        return false;
    struct stat info {};
    // cleanPath() drops a trailing slash; with it, lstat would follow the link and report the
    // target.
    const QByteArray native = QFile::encodeName(QDir::cleanPath(path));
    if (::lstat(native.constData(), &info) != 0 || !S_ISLNK(info.st_mode))
        return false;
    qCWarning(lcFiles).noquote() << QStringLiteral(
                                        "leaving the link %1 as it is: not following it to %2")
                                        .arg(path, purpose);
    return true;
}

void makePrivateFolder(const QString& path) {
    const QString folder = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    const QString parent = QFileInfo(folder).absolutePath();
    if (!QDir().mkpath(parent))
        throw FileSystemError(QStringLiteral("create"), parent,
                              QStringLiteral("cannot create folder"));

    const QByteArray native = QFile::encodeName(folder);
    if (isLinkLeftAlone(folder, QStringLiteral("keep private files")))
        throw FileSystemError(QStringLiteral("use"), folder, QStringLiteral("a link"));
    struct stat info {};
    if (::lstat(native.constData(), &info) == 0) {
        if (!S_ISDIR(info.st_mode))
            throw FileSystemError(QStringLiteral("use"), folder, QStringLiteral("not a folder"));
        // Only the group and other bits matter: 0755 & 077 is 055, so the folder becomes 0700,
        // while 0700 & 077 is 0 and nothing changes. A folder of another user's keeps its rights
        // and raises no error.
        if (info.st_uid == ::geteuid() && (info.st_mode & 077) != 0 &&
            ::chmod(native.constData(), 0700) != 0)
            throw FileSystemError(QStringLiteral("protect"), folder,
                                  FileSystemError::errnoText(errno));
        return;
    }
    // errno is still the one lstat set; only a missing entry may go on to mkdir.
    if (errno != ENOENT)
        throw FileSystemError(QStringLiteral("inspect"), folder, FileSystemError::errnoText(errno));
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        throw FileSystemError(QStringLiteral("create"), folder, FileSystemError::errnoText(errno));
}
