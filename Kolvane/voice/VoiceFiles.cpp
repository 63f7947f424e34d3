#include "voice/VoiceFiles.h"

#include "net/MultipartBody.h"
#include "platform/FileSystemError.h"
#include "platform/PrivateFolder.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QStandardPaths>
#include <QUuid>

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
    if (folder.isEmpty())
        return 0;
    int removed = 0;
    const QDir dir(folder);
    for (const QString& name : dir.entryList({pattern}, QDir::Files | QDir::Hidden)) {
        if (QFile::remove(dir.filePath(name)))
            ++removed;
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

int VoiceFiles::sweepLeftovers(const QString& recordings, const QString& uploads) {
    const int removed = removeMatching(recordings, QStringLiteral("*.wav")) +
                        removeMatching(uploads, QStringLiteral("upload-*.multipart"));
    if (removed > 0)
        qCInfo(lcVoice).noquote()
            << QStringLiteral("removed %1 left-over recording file(s)").arg(removed);
    return removed;
}

int VoiceFiles::sweepLeftovers() {
    return sweepLeftovers(folderOrNone(&VoiceFiles::recordingsDirectory),
                          folderOrNone(&MultipartBody::stagingDirectory));
}
