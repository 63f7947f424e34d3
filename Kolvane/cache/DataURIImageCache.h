#pragma once

#include "chat/ChatDecodedImages.h"
#include "platform/ObjectCache.h"

#include <QImage>
#include <QString>
#include <QThreadPool>
#include <qcoro/qcorotask.h>

class APIClient;
class ImageCache;

// Turns the image references of the chat into decoded images ready to draw,
// and keeps them and their thumbnails in two bounded memory caches. A
// reference is an inline "data:" URI with a base64 payload, a "file://" URL of
// an image in the app's image folder, or an "r2://" key of an image on the
// backend (read from the image folder when it is there, else downloaded).
//
// Memory caches may be used from any thread. Failures give a null image and
// nothing is kept, so the next call tries again.
class DataURIImageCache final : public ChatDecodedImages {
public:
    static constexpr int imageCountLimit = 200;
    static constexpr qint64 imageCostLimit = 64 * 1024 * 1024;
    static constexpr int thumbnailCountLimit = 400;
    static constexpr qint64 thumbnailCostLimit = 48 * 1024 * 1024;
    static constexpr int thumbnailMaxSide = 512;

    DataURIImageCache(ImageCache* folder, APIClient* api);
    ~DataURIImageCache() override;
    DataURIImageCache(const DataURIImageCache&) = delete;
    DataURIImageCache& operator=(const DataURIImageCache&) = delete;

    // Full images prepared for drawing, and their thumbnails, by key.
    ObjectCache<QString, QImage>& cache() { return m_cache; }
    ObjectCache<QString, QImage>& thumbnailCache() { return m_thumbnails; }

    // The lower-case hex SHA-256 of the reference text; a downloaded image's
    // file in the image folder is named by it.
    static QString cacheKey(const QString& reference);

    // From memory, else decoded on the caller's thread from a "data:" or
    // "file://" reference. Never reads the disk cache of remote images and
    // never downloads: an "r2://" reference gives an image only once a load
    // has cached it.
    QImage image(const QString& reference) override;

    // Any reference; decodes away from the caller's thread. A remote image is
    // read from the image folder, else downloaded and, when it decodes, kept
    // there. A decode that has started finishes and fills the caches even
    // when the caller has gone.
    QCoro::Task<QImage> loadRemoteImage(QString reference) override;

    std::optional<QImage> keptImage(const QString& reference) override {
        return m_cache.object(cacheKey(reference));
    }
    std::optional<QImage> keptThumbnail(const QString& reference) override {
        return m_thumbnails.object(cacheKey(reference));
    }

    // A "data:" or "file://" reference's image, or null. Files are read only
    // from inside the image folder.
    QImage decodeImage(const QString& reference) const;
    static QImage thumbnail(const QImage& image);
    static qint64 cost(const QImage& image);

private:
    QImage prepareAndStore(const QImage& decoded, const QString& key);
    static QImage decodeBytes(const QByteArray& bytes);
    QCoro::Task<QImage> onPool(std::function<QImage()> work);

    ImageCache* m_folder;
    APIClient* m_api;
    ObjectCache<QString, QImage> m_cache{imageCountLimit, imageCostLimit};
    ObjectCache<QString, QImage> m_thumbnails{thumbnailCountLimit, thumbnailCostLimit};
    QThreadPool m_decoders; // last: waits for running decodes before the caches go
};
