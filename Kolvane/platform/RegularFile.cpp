/*
 * Opens the path once and takes the later decisions from that descriptor: fstat gives kind and
 * size, then a loop reads until the end or one byte past the cap. A missing file gives the default
 * Read, whose status is absent; other outcomes set the status, with a problem text for failed and
 * refused. Each return after a successful open closes the descriptor first.
 */
#include "platform/RegularFile.h"

#include "platform/FileSystemError.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString kindOf(mode_t mode) {
    if (S_ISFIFO(mode))
        return QStringLiteral("a FIFO");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("a device");
    if (S_ISSOCK(mode))
        return QStringLiteral("a socket");
    return QStringLiteral("not a regular file");
}

RegularFile::Read failure(RegularFile::Read::Status status, QString problem) {
    RegularFile::Read read;
    read.status = status;
    read.problem = std::move(problem);
    return read;
}

} // namespace

RegularFile::Read RegularFile::read(const QString& path, qint64 maxBytes) {
    using Status = Read::Status;
    // Without O_NONBLOCK, opening a FIFO waits for a writer that never comes.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        if (error == ENOENT)
            return {};
        return failure(Status::failed, FileSystemError::errnoText(error));
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        // Saved first, because close() may overwrite errno.
        const int error = errno;
        ::close(fd);
        return failure(Status::failed, FileSystemError::errnoText(error));
    }
    // A folder cannot be read as a file at all: an error, as reading it would give.
    if (S_ISDIR(info.st_mode)) {
        ::close(fd);
        return failure(Status::failed, FileSystemError::errnoText(EISDIR));
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        return failure(Status::refused, kindOf(info.st_mode));
    }
    if (info.st_size > maxBytes) {
        ::close(fd);
        RegularFile::Read refused =
            failure(Status::refused, QStringLiteral("larger than %1 bytes (%2 bytes)")
                                         .arg(maxBytes)
                                         .arg(qint64(info.st_size)));
        refused.oversized = true;
        return refused;
    }
    // The file may grow while it is read: never more than the cap, plus one
    // byte to tell that it did.
    Read read;
    read.status = Status::read;
    // The spare byte lets an unchanged file end without growing the buffer: 10 bytes go into 11,
    // and the next read gives 0.
    read.bytes.resize(qsizetype(info.st_size) + 1);
    qint64 filled = 0;
    while (filled < read.bytes.size()) {
        const ssize_t got =
            ::read(fd, read.bytes.data() + filled, size_t(read.bytes.size() - filled));
        // A signal came before any byte was read; the same read is tried again.
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            const int error = errno;
            ::close(fd);
            return failure(Status::failed, FileSystemError::errnoText(error));
        }
        if (got == 0)
            break;
        filled += got;
        // A full buffer means the file grew. With a cap of 100 and a size of 40, the buffer goes
        // 41, 82, 101; once 101 bytes are in, it grows no further, the loop ends and the file is
        // refused.
        if (filled == read.bytes.size() && filled <= maxBytes)
            read.bytes.resize(qsizetype(std::min<qint64>(maxBytes + 1, filled * 2)));
    }
    ::close(fd);
    if (filled > maxBytes) {
        RegularFile::Read refused =
            failure(Status::refused, QStringLiteral("larger than %1 bytes").arg(maxBytes));
        refused.oversized = true;
        return refused;
    }
    // Cuts the unread tail; a file that shrank meanwhile gives just the bytes it still had.
    read.bytes.truncate(qsizetype(filled));
    return read;
}
