#include "cache/DataURIImageCache.h"

#include "cache/ImageCache.h"
#include "net/APIClient.h"
#include "platform/ErrorDescription.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>

namespace {

// Canonical paths have links and ".." resolved, so neither can make an outside file look as if it
// were inside. They are empty for a path that does not exist, which counts as not inside. The
// added slash keeps "/a/images-old/x.jpg" from matching the folder "/a/images".
bool isInside(const QString& path, const QString& folder) {
    const QString canonicalFolder = QFileInfo(folder).canonicalFilePath();
    const QString canonicalPath = QFileInfo(path).canonicalFilePath();
    if (canonicalFolder.isEmpty() || canonicalPath.isEmpty())
        return false;
    return canonicalPath.startsWith(canonicalFolder + u'/') && QFileInfo(canonicalPath).isFile();
}

} // namespace

DataURIImageCache::DataURIImageCache(ImageCache* folder, APIClient* api)
    : m_folder(folder)
    , m_api(api) {
    m_decoders.setMaxThreadCount(2);
}

DataURIImageCache::~DataURIImageCache() {
    // Running decodes use this object and its caches, so they must end before any member is
    // destroyed.
    m_decoders.waitForDone();
}

QString DataURIImageCache::cacheKey(const QString& reference) {
    return ImageCache::keyForReference(reference);
}

qint64 DataURIImageCache::cost(const QImage& image) {
    const qint64 width = qint64(image.width() * image.devicePixelRatio());
    const qint64 height = qint64(image.height() * image.devicePixelRatio());
    // Four bytes for each pixel: at a pixel ratio of 1, an image of 1000 by 500 costs 2000000. The
    // minimum of 1 keeps an empty image from being free.
    return std::max<qint64>(1, width * height * 4);
}

QImage DataURIImageCache::thumbnail(const QImage& image) {
    const qreal width = image.width() * image.devicePixelRatio();
    const qreal height = image.height() * image.devicePixelRatio();
    const qreal longer = std::max(width, height);
    if (longer <= thumbnailMaxSide)
        return image;
    // An image of 2048 by 1024 gets the factor 512 / 2048 = 0.25 and becomes 512 by 256. Smaller
    // images returned above, so nothing is enlarged.
    const qreal factor = thumbnailMaxSide / longer;
    QImage small = image.scaled(QSize(qRound(width * factor), qRound(height * factor)),
                                Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return small.isNull() ? image : small;
}

QImage DataURIImageCache::decodeBytes(const QByteArray& bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    // The reader keeps its allocation limit, so a small file that claims a
    // huge size is refused instead of exhausting memory.
    QImageReader reader(&buffer);
    return reader.read();
}

QImage DataURIImageCache::decodeImage(const QString& reference) const {
    if (reference.startsWith(u"file://")) {
        const QUrl url(reference, QUrl::StrictMode);
        if (url.isValid() && url.isLocalFile()) {
            // References come from messages the backend sends: only the app's
            // own image folder may be read, never another local path.
            const QString path = url.toLocalFile();
            if (!m_folder || !isInside(path, m_folder->directory()))
                return {};
            QImageReader reader(path);
            return reader.read();
        }
    }
    if (!reference.startsWith(u"data:"))
        return {};
    const qsizetype comma = reference.indexOf(u',');
    if (comma < 0)
        return {};
    // Skips the five characters of "data:". In "data:image/png;base64,QUJD" the comma is at 21, so
    // the header is the 16 characters "image/png;base64".
    const QString header = reference.mid(5, comma - 5);
    if (!header.contains(u"base64"))
        return {};
    const QByteArray payload = reference.mid(comma + 1).toLatin1();
    // Padded base64 comes in groups of four characters: "QUJD" passes, while "QUI" without its "="
    // is refused.
    if (payload.size() % 4 != 0)
        return {};
    // Without the abort option the decoder would skip illegal characters and return bytes that
    // differ from what was meant.
    const auto decoded =
        QByteArray::fromBase64Encoding(payload, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return {};
    return decodeBytes(*decoded);
}

QImage DataURIImageCache::prepareAndStore(const QImage& decoded, const QString& key) {
    QImage prepared = decoded;
    // Qt's raster painter draws these two formats without converting them each time. If the
    // conversion fails, the image is kept in the format it was decoded in.
    if (prepared.format() != QImage::Format_ARGB32_Premultiplied &&
        prepared.format() != QImage::Format_RGB32) {
        const QImage converted = decoded.convertToFormat(
            decoded.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
        if (!converted.isNull())
            prepared = converted;
    }
    m_cache.insert(key, prepared, cost(prepared));
    const QImage small = thumbnail(prepared);
    m_thumbnails.insert(key, small, cost(small));
    return prepared;
}

QImage DataURIImageCache::image(const QString& reference) {
    const QString key = cacheKey(reference);
    if (auto hit = m_cache.object(key))
        return *hit;
    const QImage decoded = decodeImage(reference);
    if (decoded.isNull())
        return {};
    return prepareAndStore(decoded, key);
}

QCoro::Task<QImage> DataURIImageCache::onPool(std::function<QImage()> work) {
    // The pool task owns its copy of the work, so it does not depend on this coroutine's frame
    // staying alive until the decode ends.
    QFuture<QImage> future = QtConcurrent::run(&m_decoders, std::move(work));
    co_return co_await future;
}

QCoro::Task<QImage> DataURIImageCache::loadRemoteImage(QString reference) {
    const QString key = cacheKey(reference);
    if (auto hit = m_cache.object(key))
        co_return *hit;

    // Everything but a remote key takes this way; a reference of an unknown scheme comes back from
    // decodeImage() as a null image.
    if (!reference.startsWith(u"r2://")) {
        auto work = [this, reference, key] {
            const QImage decoded = decodeImage(reference);
            return decoded.isNull() ? QImage() : prepareAndStore(decoded, key);
        };
        co_return co_await onPool(std::move(work));
    }

    if (m_folder) {
        const std::optional<QByteArray> onDisk = co_await m_folder->read(key);
        if (onDisk) {
            auto work = [this, bytes = *onDisk, key] {
                const QImage decoded = decodeBytes(bytes);
                return decoded.isNull() ? QImage() : prepareAndStore(decoded, key);
            };
            co_return co_await onPool(std::move(work));
        }
    }

    if (!m_api)
        co_return QImage();
    QByteArray bytes;
    try {
        bytes = co_await m_api->fetchImage(reference);
    } catch (...) {
        // Callers show their placeholder; the next load asks again.
        co_return QImage();
    }

    // Decoded before it is kept: bytes that are not an image (an error page
    // answered with success) are never written, so they cannot break the
    // image for good.
    auto work = [this, bytes, key] {
        const QImage decoded = decodeBytes(bytes);
        return decoded.isNull() ? QImage() : prepareAndStore(decoded, key);
    };
    // The folder receives the bytes as downloaded, not the prepared image. The caller gets the
    // image after the write has ended, but a failed write does not take the image away.
    const QImage prepared = co_await onPool(std::move(work));
    if (!prepared.isNull() && m_folder)
        co_await m_folder->write(bytes, key);
    co_return prepared;
}
