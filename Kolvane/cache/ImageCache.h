#pragma once

#include "chat/ChatImageFolder.h"

#include <QByteArray>
#include <QImage>
#include <QSet>
#include <QString>
#include <QThreadPool>
#include <QUrl>
#include <qcoro/qcorotask.h>

#include <optional>

// Chat images on disk, one JPEG file per image key ("<key>.jpg"), so that
// images the user sent or received show again after a restart without a new
// download. A key is the lower-case hex SHA-256 of the JPEG bytes (an image
// the user sends) or of the UTF-8 bytes of its "r2://" reference (an image
// downloaded from the backend).
//
// The folder is "images" in the app's private data folder, created 0700; it
// is never the user's own Documents folder (eviction and sign-out remove
// everything in it) and never a shared temporary folder. When it cannot be
// made the cache is unavailable: it says so in the log, writes fail and reads
// find nothing.
//
// File work runs on one worker thread of its own, one operation at a time in
// the order they were asked for; each operation is a coroutine that the
// caller awaits on its own thread.
class ImageCache : public ChatImageFolder {
public:
    explicit ImageCache(QString directory);
    ~ImageCache() override;
    ImageCache(const ImageCache&) = delete;
    ImageCache& operator=(const ImageCache&) = delete;

    // "<app data>/images"; empty when the platform gives no data folder.
    static QString defaultDirectory();

    // The key of an image the user sends (its JPEG bytes) or of a downloaded
    // one (its reference text).
    static QString keyForData(const QByteArray& jpeg);
    static QString keyForReference(const QString& reference);

    QString directory() const override { return m_directory; }
    bool isAvailable() const { return m_available; }
    // directory + key + ".jpg". Any thread.
    QUrl fileURL(const QString& key) const override;
    QString filePath(const QString& key) const;

    // Keys name files in the folder: one that is not a plain file name (empty,
    // "." or "..", or holding a path separator) is refused by write and read.
    static bool isPlainKey(const QString& key);

    // Stores the file for `key` unless one exists already (an existing file is
    // never replaced, even by other bytes). Failures are logged.
    QCoro::Task<void> write(QByteArray data, QString key);
    // The file's bytes, or nothing when it is missing or unreadable.
    QCoro::Task<std::optional<QByteArray>> read(QString key);
    // Removes every entry of the folder whose key (its name without the last
    // extension) is in neither set; gives the number removed.
    QCoro::Task<int> evictAllExcept(QSet<QString> first, QSet<QString> second);
    // Removes everything in the folder and makes it again, empty. Gives false
    // when anything was left behind or the folder could not be made again.
    QCoro::Task<bool> clear();

private:
    const QString m_directory;
    bool m_available = false;
    QThreadPool m_worker;
};
