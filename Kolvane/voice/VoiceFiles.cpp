#include "voice/VoiceFiles.h"

#include "net/MultipartBody.h"
#include "platform/FileSystemError.h"
#include "platform/PrivateFolder.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QStandardPaths>
#include <QUuid>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <utility>

QString VoiceFiles::recordingsDirectory() {
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (cache.isEmpty())
        throw FileSystemError(QStringLiteral("locate"), QStringLiteral("recordings folder"),
                              QStringLiteral("no writable cache folder"));
    const QString app = cache + QStringLiteral("/com.kolvane.app");
    makePrivateFolder(app);
    const QString folder = app + QStringLiteral("/recordings");
    makePrivateFolder(folder);
    return folder;
}

QString VoiceFiles::newRecordingPath(const QString& folder) {
    return folder + QLatin1Char('/') +
           QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + QStringLiteral(".wav");
}

void VoiceFiles::remove(const QUrl& url) {
    if (url.isLocalFile())
        QFile::remove(url.toLocalFile());
}

namespace {

int removeMatching(const QString& folder, const QString& pattern) {
    if (folder.isEmpty() || isLinkLeftAlone(folder, QStringLiteral("remove left-over files")))
        return 0;
    int removed = 0;
    const QDir dir(folder);
    for (const QString& name : dir.entryList({pattern}, QDir::Files | QDir::Hidden)) {
        if (QFile::remove(dir.filePath(name)))
            ++removed;
    }
    return removed;
}

// Removes the recordings in `folder` that no process is writing: a file that
// is written holds a lock (see WavWriter), which the sweep cannot lose the way
// it can lose the folder's lock file to a cache cleaner. Each file goes while
// the sweep holds its lock, so a writer can no longer take it.
int removeUnwritten(const QString& folder, const QString& pattern, int* kept) {
    if (folder.isEmpty() || isLinkLeftAlone(folder, QStringLiteral("remove left-over files")))
        return 0;
    int removed = 0;
    const QDir dir(folder);
    for (const QString& name : dir.entryList({pattern}, QDir::Files | QDir::Hidden)) {
        const QString path = dir.filePath(name);
        const int fd = ::open(QFile::encodeName(path).constData(),
                              O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            ++*kept;
            continue;
        }
        if (QFile::remove(path))
            ++removed;
        if (fd >= 0)
            ::close(fd);
    }
    return removed;
}

template <typename Locate>
QString folderOrNone(Locate locate) {
    try {
        return locate();
    } catch (const FileSystemError&) {
        return {};
    }
}

} // namespace

Q_DECLARE_LOGGING_CATEGORY(lcVoice)

VoiceFiles::FolderClaim::FolderClaim(FolderClaim&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)) {}

VoiceFiles::FolderClaim& VoiceFiles::FolderClaim::operator=(FolderClaim&& other) noexcept {
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = std::exchange(other.m_fd, -1);
    }
    return *this;
}

VoiceFiles::FolderClaim::~FolderClaim() {
    if (m_fd >= 0)
        ::close(m_fd); // closing the file releases the lock
}

VoiceFiles::FolderClaim VoiceFiles::sweepLeftovers(const QString& recordings,
                                                   const QString& uploads, int* removedCount) {
    if (removedCount)
        *removedCount = 0;
    if (recordings.isEmpty())
        return {};
    // Every process that may record holds the lock shared; one that gets it
    // alone knows that no other live process has files here.
    const QString lockPath = recordings + QStringLiteral("/owners.lock");
    if (isLinkLeftAlone(lockPath, QStringLiteral("claim the recordings")))
        return {};
    const int fd = ::open(QFile::encodeName(lockPath).constData(),
                          O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        qCWarning(lcVoice).noquote()
            << QStringLiteral("left-over recordings kept: cannot open %1: %2")
                   .arg(lockPath, QString::fromLocal8Bit(std::strerror(errno)));
        return {};
    }
    FolderClaim claim(fd);
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        qCInfo(lcVoice) << "left-over recordings kept: another running instance may own them";
    } else {
        int written = 0;
        const int removed = removeUnwritten(recordings, QStringLiteral("*.wav"), &written) +
                            removeMatching(uploads, QStringLiteral("upload-*.multipart"));
        if (written > 0)
            qCInfo(lcVoice).noquote()
                << QStringLiteral("kept %1 recording(s) that another running instance is writing")
                       .arg(written);
        if (removed > 0)
            qCInfo(lcVoice).noquote()
                << QStringLiteral("removed %1 left-over recording file(s)").arg(removed);
        if (removedCount)
            *removedCount = removed;
    }
    // Shared from here on: other instances may start and record beside this
    // one, but none sweeps while it runs. Waits only while another start
    // sweeps.
    while (::flock(fd, LOCK_SH) != 0 && errno == EINTR) {
    }
    return claim;
}

VoiceFiles::FolderClaim VoiceFiles::sweepLeftovers() {
    return sweepLeftovers(folderOrNone(&VoiceFiles::recordingsDirectory),
                          folderOrNone(&MultipartBody::stagingDirectory));
}
