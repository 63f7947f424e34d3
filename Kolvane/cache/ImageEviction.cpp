/*
 * Joins the message cache to the image folder: the keys in use are read first, synchronously, and
 * the deletion is started and awaited only when that read gave a known set.
 */
#include "cache/ImageEviction.h"

#include "cache/ImageCache.h"
#include "cache/LocalCache.h"

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcImageCache)

QCoro::Task<int> evictUnusedImages(LocalCache& cache, ImageCache& images,
                                   QSet<QString> draftedKeys) {
    const std::optional<QSet<QString>> retained = cache.retainedImageKeys(images.directory());
    if (!retained) {
        qCWarning(lcImageCache) << "image eviction skipped: the cached messages could not be read";
        co_return 0;
    }
    const int removed = co_await images.evictAllExcept(*retained, std::move(draftedKeys));
    co_return removed;
}
