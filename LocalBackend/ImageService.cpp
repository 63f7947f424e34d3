#include "ImageService.h"

#include "BackendStore.h"
#include "RouteError.h"
#include "Secrets.h"

namespace localbackend {

namespace {

const QString kScheme = QStringLiteral("r2://");

} // namespace

ImageService::ImageService(BackendStore& store)
    : m_store(store) {}

QString ImageService::store(const QString& userId, const QByteArray& bytes,
                            const QString& contentType) {
    if (bytes.size() > maxBytes)
        throw RouteError(413, QStringLiteral("payload_too_large"));
    if (bytes.isEmpty() || !contentType.startsWith(QLatin1String("image/")))
        throw RouteError::badRequest(QStringLiteral("invalid_image"));
    const QString key = QStringLiteral("uploads/%1.jpg").arg(Secrets::randomToken(18));
    auto guard = m_store.lock();
    m_store
        .prepare("INSERT INTO images(key, user_id, content_type, bytes, created_at) "
                 "VALUES(?1, ?2, ?3, ?4, ?5)")
        .bind(1, key)
        .bind(2, userId)
        .bind(3, contentType)
        .bind(4, bytes)
        .bind(5, m_store.now().toUTC().toString(Qt::ISODate))
        .run();
    return kScheme + key;
}

std::optional<ImageService::Image> ImageService::fetch(const QString& userId, const QString& key) {
    const QString bare = key.startsWith(kScheme) ? key.mid(kScheme.size()) : key;
    auto guard = m_store.lock();
    auto row =
        m_store.prepare("SELECT bytes, content_type FROM images WHERE key = ?1 AND user_id = ?2");
    row.bind(1, bare).bind(2, userId);
    // A key that belongs to another user gives the same empty result as an unknown one.
    if (!row.next())
        return std::nullopt;
    return Image{row.blob(0), row.text(1)};
}

} // namespace localbackend
