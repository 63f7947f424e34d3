#include "net/KeychainStore.h"

#include "net/DecodingError.h"
#include "platform/FileSystemError.h"
#include "platform/PrivateFolder.h"
#include "platform/RegularFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QStandardPaths>
#include <QUuid>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcKeychain, "com.kolvane.app.KeychainStore")

namespace {

constexpr mode_t kFileMode = 0600;

[[noreturn]] void fail(const char* operation, const QString& path, int error) {
    throw FileSystemError(QString::fromLatin1(operation), path, FileSystemError::errnoText(error));
}

void writeAll(int fd, const QByteArray& bytes, const QString& path) {
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, static_cast<size_t>(left));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            fail("write", path, errno);
        }
        data += written;
        left -= written;
    }
}

} // namespace

QString KeychainStore::defaultDirectory() {
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    // No data folder: every operation then reports it.
    return data.isEmpty() ? QString() : data + QStringLiteral("/com.kolvane.app");
}

KeychainStore::KeychainStore(QString directory, QString account)
    : m_directory(std::move(directory))
    , m_account(std::move(account)) {}

QString KeychainStore::preparedFilePath() const {
    if (m_directory.isEmpty())
        throw FileSystemError(QStringLiteral("locate"), QStringLiteral("session folder"),
                              QStringLiteral("no writable data folder"));
    // The folder holds a bearer token: it is the user's alone.
    makePrivateFolder(m_directory);
    return QDir::cleanPath(QFileInfo(m_directory).absoluteFilePath()) + QLatin1Char('/') +
           m_account + QStringLiteral(".json");
}

QUrl KeychainStore::sessionFileURL() const {
    QMutexLocker lock(&m_mutex);
    return QUrl::fromLocalFile(preparedFilePath());
}

std::optional<SessionPayload> KeychainStore::load() const {
    QMutexLocker lock(&m_mutex);
    const QString path = preparedFilePath();
    // A session is a token and a few names: a file far larger than that is
    // not one, and is neither read whole nor sent as a header. Nor is a FIFO
    // or anything else that is not a plain file read at all.
    const RegularFile::Read read = RegularFile::read(path, maxFileBytes);
    switch (read.status) {
    case RegularFile::Read::Status::absent:
        return std::nullopt;
    case RegularFile::Read::Status::failed:
        throw FileSystemError(QStringLiteral("read"), path, read.problem);
    case RegularFile::Read::Status::refused:
        reportDropped(
            QStringLiteral("session file is %1: refused; nobody is signed in").arg(read.problem),
            QFile(path));
        return std::nullopt;
    case RegularFile::Read::Status::read:
        break;
    }
    const QByteArray& bytes = read.bytes;
    QFile file(path);
    try {
        return JsonReader::parse(bytes).read<SessionPayload>();
    } catch (const DecodingError& error) {
        // A damaged file counts as no session; the next save replaces it. The
        // log says so (where it failed, never what the file holds).
        reportDropped(QStringLiteral("session file does not read as a session (%1, %2 bytes): "
                                     "dropped; nobody is signed in")
                          .arg(describeDecodingErrorForLog(error))
                          .arg(bytes.size()),
                      file);
        return std::nullopt;
    }
}

void KeychainStore::reportDropped(const QString& what, const QFile& file) const {
    // Every request reads the file: one line for each state of it is enough.
    const QFileInfo info(file);
    const QString state =
        QStringLiteral("%1/%2").arg(info.size()).arg(info.lastModified().toMSecsSinceEpoch());
    if (state == m_reportedState)
        return;
    m_reportedState = state;
    qCWarning(lcKeychain).noquote() << what;
}

void KeychainStore::save(const SessionPayload& payload) {
    const QByteArray bytes = payload.encoded();
    QMutexLocker lock(&m_mutex);
    const QString path = preparedFilePath();
    const QString temporary =
        QFileInfo(path).absolutePath() + QStringLiteral("/.") + m_account + QLatin1Char('.') +
        QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".tmp");
    const QByteArray nativeTemporary = QFile::encodeName(temporary);

    // Created owner-only, so the token is never readable by others, not even
    // for a moment; then renamed over the old file in one step.
    const int fd = ::open(nativeTemporary.constData(),
                          O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, kFileMode);
    if (fd < 0)
        fail("create", temporary, errno);
    try {
        writeAll(fd, bytes, temporary);
        if (::fchmod(fd, kFileMode) != 0)
            fail("protect", temporary, errno);
        if (::fsync(fd) != 0)
            fail("write", temporary, errno);
    } catch (const FileSystemError&) {
        ::close(fd);
        ::unlink(nativeTemporary.constData());
        throw;
    }
    if (::close(fd) != 0) {
        const int error = errno;
        ::unlink(nativeTemporary.constData());
        fail("write", temporary, error);
    }
    if (::rename(nativeTemporary.constData(), QFile::encodeName(path).constData()) != 0) {
        const int error = errno;
        ::unlink(nativeTemporary.constData());
        fail("replace", path, error);
    }
}

void KeychainStore::remove() {
    QMutexLocker lock(&m_mutex);
    const QString path = preparedFilePath();
    if (!QFileInfo::exists(path))
        return;
    if (::unlink(QFile::encodeName(path).constData()) != 0)
        fail("remove", path, errno);
}
