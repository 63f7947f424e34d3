#include "cache/ImageCache.h"

#include "support/AppDataSandbox.h"

#include <QFileInfo>
#include <QRandomGenerator>

#include <gtest/gtest.h>

namespace {

QImage decoded(const std::optional<QByteArray>& jpeg) {
    return jpeg ? QImage::fromData(*jpeg, "JPEG") : QImage();
}

QImage noise(QSize size) {
    QImage image(size, QImage::Format_RGB32);
    QRandomGenerator random(7);
    for (int y = 0; y < size.height(); ++y) {
        auto* line = reinterpret_cast<quint32*>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x)
            line[x] = 0xff000000u | random.generate();
    }
    return image;
}

} // namespace

TEST(ImageCacheTest, UploadDataCapsTheLongestSideAt1024Pixels) {
    QImage small(1024, 768, QImage::Format_RGB32);
    small.fill(Qt::darkCyan);
    EXPECT_EQ(decoded(ImageCache::uploadJPEGData(small)).size(), QSize(1024, 768));

    QImage large(4096, 2048, QImage::Format_ARGB32);
    large.fill(Qt::transparent);
    EXPECT_EQ(decoded(ImageCache::uploadJPEGData(large)).size(), QSize(1024, 512));

    // Too many bytes at full size: redrawn at the same size and returned anyway.
    const QImage busy = noise(QSize(800, 600));
    const auto data = ImageCache::uploadJPEGData(busy);
    ASSERT_TRUE(data);
    EXPECT_GE(data->size(), 204800);
    EXPECT_EQ(decoded(data).size(), QSize(800, 600));

    EXPECT_FALSE(ImageCache::uploadJPEGData(QImage()));
}

TEST(ImageCacheTest, FolderIsPrivateAndFilesAreNamedByKey) {
    AppDataSandbox sandbox;
    const ImageCache cache(sandbox.path(QStringLiteral("data/images")));
    const QFileInfo folder(cache.directory());
    EXPECT_TRUE(folder.isDir());
    EXPECT_EQ(folder.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::ExeOther), 0);
    EXPECT_EQ(cache.fileURL(QStringLiteral("abc")).toLocalFile(),
              cache.directory() + QStringLiteral("/abc.jpg"));
}
