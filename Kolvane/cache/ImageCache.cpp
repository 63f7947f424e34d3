#include "cache/ImageCache.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageWriter>
#include <QPainter>
#include <QStandardPaths>

#include <algorithm>
#include <cmath>

namespace {

constexpr int longestSideLimit = 1024;
constexpr qsizetype uploadSizeLimit = 204800;
constexpr int jpegQuality = 70;

std::optional<QByteArray> encodeJpeg(const QImage& image) {
    if (image.isNull())
        return std::nullopt;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(jpegQuality);
    if (!writer.write(image))
        return std::nullopt;
    return bytes;
}

} // namespace

ImageCache& ImageCache::shared() {
    static ImageCache cache(QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
                                .filePath(QStringLiteral("images")));
    return cache;
}

ImageCache::ImageCache(QString directory)
    : m_directory(std::move(directory)) {
    // A failure here shows later, as a failed write of an image file.
    if (!QDir().exists(m_directory) && QDir().mkpath(m_directory))
        QFile::setPermissions(m_directory, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

QUrl ImageCache::fileURL(const QString& key) const {
    return QUrl::fromLocalFile(QDir(m_directory).filePath(key + QStringLiteral(".jpg")));
}

std::optional<QByteArray> ImageCache::uploadJPEGData(const QImage& image) {
    if (image.isNull())
        return std::nullopt;
    const int longest = std::max(image.width(), image.height());
    if (longest <= longestSideLimit) {
        if (auto bytes = encodeJpeg(image); bytes && bytes->size() < uploadSizeLimit)
            return bytes;
    }
    const double factor = std::min(double(longestSideLimit) / longest, 1.0);
    const QSize target(std::max(1, int(std::lround(image.width() * factor))),
                       std::max(1, int(std::lround(image.height() * factor))));
    QImage drawn(target, QImage::Format_RGB32);
    drawn.fill(Qt::black);
    {
        QPainter painter(&drawn);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRect(QPoint(0, 0), target), image);
    }
    return encodeJpeg(drawn);
}
