/*
 * Keeps image files in one folder, each named by its key with ".jpg" added. write(), read(),
 * evictAllExcept() and clear() queue their file work on a single worker thread, so the jobs run
 * one after another and none sees another half done. The jobs take copies of the path and data
 * they need instead of reaching into the object. Failures are logged or come back as empty or
 * false results.
 */
#include "cache/ImageCache.h"

#include "platform/FileSystemError.h"
#include "platform/PrivateFolder.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSaveFile>
#include <QStandardPaths>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>

#include <algorithm>
#include <cmath>

Q_LOGGING_CATEGORY(lcImageCache, "com.kolvane.app.ImageCache")

namespace {

// The entry's key: its name without the last extension (a name that only
// starts with a dot has none).
QString keyOfEntry(const QString& name) {
    // "abc.jpg" gives "abc", and "a.b.jpg" gives "a.b". A temporary file left by an interrupted
    // save, such as "abc.jpg.Xy12", gives "abc.jpg", which is not the key "abc", so keeping "abc"
    // does not keep the leftover.
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot > 0 ? name.left(dot) : name;
}

// The image folder, owner-only; false with the reason when it cannot be made.
bool makeFolder(const QString& directory, QString* error) {
    if (directory.isEmpty()) {
        *error = QStringLiteral("no app data folder");
        return false;
    }
    try {
        makePrivateFolder(directory);
        return true;
    } catch (const FileSystemError& failure) {
        *error = failure.description();
        return false;
    }
}

// isDir() is also true for a link to a folder, so without the isSymLink() test removeRecursively()
// would work on the folder behind the link.
bool removeEntry(const QFileInfo& entry) {
    // A link is removed itself, never what it points to.
    if (entry.isDir() && !entry.isSymLink())
        return QDir(entry.filePath()).removeRecursively();
    return QFile::remove(entry.filePath());
}

} // namespace

ImageCache::ImageCache(QString directory)
    : m_directory(QDir::cleanPath(std::move(directory))) {
    // One thread puts the jobs in order. With more, an eviction could remove the temporary file of
    // a save still under way.
    m_worker.setMaxThreadCount(1);
    QString error;
    if (makeFolder(m_directory, &error))
        m_available = true;
    else
        qCCritical(lcImageCache).noquote() << "image cache unavailable:" << error;
}

ImageCache::~ImageCache() {
    // Queued jobs still run to their end here, so a write that was already started is not lost.
    m_worker.waitForDone();
}

QString ImageCache::defaultDirectory() {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    return folder.isEmpty() ? QString() : QDir(folder).filePath(QStringLiteral("images"));
}

QString ImageCache::keyForData(const QByteArray& jpeg) {
    // Always 64 lower-case hex digits, which pass isPlainKey(). Equal bytes give equal keys and so
    // share one file.
    return QString::fromLatin1(QCryptographicHash::hash(jpeg, QCryptographicHash::Sha256).toHex());
}

QString ImageCache::keyForReference(const QString& reference) {
    return keyForData(reference.toUtf8());
}

QString ImageCache::filePath(const QString& key) const {
    return m_directory + u'/' + key + QStringLiteral(".jpg");
}

QUrl ImageCache::fileURL(const QString& key) const {
    return QUrl::fromLocalFile(filePath(key));
}

// The key becomes part of a path, and a separator in it could lead out of the folder: "../x" is
// refused, while "a.b" passes.
bool ImageCache::isPlainKey(const QString& key) {
    return !key.isEmpty() && key != QLatin1String(".") && key != QLatin1String("..") &&
           !key.contains(u'/') && !key.contains(u'\\') && !key.contains(QChar(0));
}

QCoro::Task<void> ImageCache::write(QByteArray data, QString key) {
    if (!isPlainKey(key)) {
        qCCritical(lcImageCache).noquote()
            << QStringLiteral("write failed for %1: not a plain file name").arg(key);
        co_return;
    }
    const QString path = filePath(key);
    const bool available = m_available;
    QFuture<void> done = QtConcurrent::run(&m_worker, [path, key, data, available] {
        // The first write for a key wins; a later one leaves the file as it is and logs nothing.
        if (QFileInfo::exists(path))
            return;
        QString error;
        if (isLinkLeftAlone(path, QStringLiteral("write an image"))) {
            error = QStringLiteral("a link");
        } else if (!available) {
            error = QStringLiteral("image cache unavailable");
        } else {
            // Written beside the target and renamed into place, so a reader
            // never sees half a file.
            // The photos are the user's own: owner-only before any byte is
            // written, like every other private file.
            QSaveFile file(path);
            // The order matters: permissions are set before the data, and commit() renames only
            // after every byte was accepted. When a step fails, the rest are skipped and the
            // temporary file is dropped with the QSaveFile, leaving no file under the key.
            if (!file.open(QIODevice::WriteOnly) ||
                !file.setPermissions(QFile::ReadOwner | QFile::WriteOwner) ||
                file.write(data) != data.size() || !file.commit())
                error = file.errorString();
        }
        if (!error.isEmpty())
            qCCritical(lcImageCache).noquote()
                << QStringLiteral("write failed for %1: %2").arg(key, error);
    });
    co_await done;
}

QCoro::Task<std::optional<QByteArray>> ImageCache::read(QString key) {
    if (!isPlainKey(key))
        co_return std::nullopt;
    const QString path = filePath(key);
    QFuture<std::optional<QByteArray>> bytes =
        QtConcurrent::run(&m_worker, [path]() -> std::optional<QByteArray> {
            QFile file(path);
            // A file that is missing or cannot be opened gives no value, whereas an empty file
            // gives an empty array.
            if (!file.open(QIODevice::ReadOnly))
                return std::nullopt;
            return file.readAll();
        });
    // Awaited apart from the co_return: GCC 12 destroys temporaries of a
    // co_return co_await expression twice.
    std::optional<QByteArray> result = co_await bytes;
    co_return result;
}

QCoro::Task<int> ImageCache::evictAllExcept(QSet<QString> first, QSet<QString> second) {
    const QString directory = m_directory;
    QFuture<int> count = QtConcurrent::run(&m_worker, [directory, first, second] {
        QDir folder(directory);
        if (isLinkLeftAlone(directory, QStringLiteral("remove images")) || !folder.exists())
            return 0;
        // Hidden and system entries are listed too, since on Unix a link with a missing target
        // shows up only with the System filter.
        const QFileInfoList entries = folder.entryInfoList(QDir::AllEntries | QDir::Hidden |
                                                           QDir::System | QDir::NoDotAndDotDot);
        int removed = 0;
        for (const QFileInfo& entry : entries) {
            const QString key = keyOfEntry(entry.fileName());
            if (first.contains(key) || second.contains(key))
                continue;
            // An entry that cannot be removed is left out of the count, and the loop goes on with
            // the rest.
            if (removeEntry(entry))
                ++removed;
        }
        if (removed > 0)
            qCInfo(lcImageCache).noquote() << QStringLiteral("evicted %1 image files").arg(removed);
        return removed;
    });
    const int removed = co_await count;
    co_return removed;
}

QCoro::Task<bool> ImageCache::clear() {
    const QString directory = m_directory;
    QFuture<bool> cleared = QtConcurrent::run(&m_worker, [directory] {
        // The empty path must be stopped here: QDir takes it as the current directory, and the
        // removal below would delete that directory's contents.
        if (directory.isEmpty() || isLinkLeftAlone(directory, QStringLiteral("remove images")))
            return false;
        QDir(directory).removeRecursively();
        QString error;
        if (!makeFolder(directory, &error))
            return false;
        // Success is judged by what is left and not by the result of the removal: true means that
        // the folder exists again and holds nothing.
        return QDir(directory)
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)
            .isEmpty();
    });
    const bool ok = co_await cleared;
    co_return ok;
}
