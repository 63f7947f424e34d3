#include "voice/VoiceFiles.h"

#include "platform/FileSystemError.h"
#include "platform/PrivateFolder.h"

#include <QFile>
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
