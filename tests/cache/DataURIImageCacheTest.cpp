/*
 * Checks how DataURIImageCache turns a reference into an image, and how ObjectCache keeps to its
 * limits. image() answers from memory or decodes a data URI on the spot, while loadRemoteImage()
 * also looks in the image folder and then asks the backend. A successful download ends up both in
 * memory and in the folder, filed under cacheKey(). The backend is a fake that records its
 * requests, so the tests tell a cached answer from a download by counting them.
 */
#include "cache/DataURIImageCache.h"

#include "cache/ImageCache.h"
#include "support/Await.h"
#include "support/BackendFixture.h"
#include "support/QtPrinters.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// JPEG does not keep pixels exactly, so the tests compare sizes or the encoded bytes and never
// colours.
QByteArray encoded(const QSize& size, const char* format = "PNG") {
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(30, 120, 200));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// The header is inserted as it stands, including any ";base64" marker, so that tests can also
// build malformed references. The payload is base64 whether the header says so or not.
QString dataURI(const QString& header, const QByteArray& bytes) {
    return u"data:"_qs + header + u","_qs + QString::fromLatin1(bytes.toBase64());
}

class DataURIImageCacheTest : public ::testing::Test, public BackendFixture {
protected:
    void SetUp() override { signIn(); }

    QString folderPath() const { return sandbox.path(u"images"_qs); }
    // Where the file of a reference is expected, built from the same key that the in-memory caches
    // are asked with.
    QString fileFor(const QString& reference) const {
        return folder.filePath(DataURIImageCache::cacheKey(reference));
    }
    // Counts since the start of the test and skips other paths. The number never goes down, so a
    // test with several rounds has to compare differences.
    std::size_t imageRequests() const {
        std::size_t count = 0;
        for (const auto& request : backend.requests())
            if (request.path == "/api/uploads/img")
                ++count;
        return count;
    }

    // The order of these two matters: images holds a pointer to folder, so folder must be built
    // first and destroyed last.
    ImageCache folder{folderPath()};
    DataURIImageCache images{&folder, &api};
};

} // namespace

TEST_F(DataURIImageCacheTest, DataURIsDecodeOnlyWithAStrictBase64Payload) {
    const QByteArray png = encoded({8, 6});
    const QString payload = QString::fromLatin1(png.toBase64());
    // The media type is not what decides: an empty or a text type still decodes if the bytes are
    // an image. The marker and payload are strict, so other letter case, a line break, a space or
    // a second comma is refused. The padding case adapts to the PNG's length: a payload without
    // '=' has nothing to remove and must decode.
    const QList<std::tuple<const char*, QString, bool>> cases = {
        {"png with base64", dataURI(u"image/png;base64"_qs, png), true},
        {"no base64 marker", dataURI(u"image/png"_qs, png), false},
        {"marker is case-sensitive", dataURI(u"image/png;BASE64"_qs, png), false},
        {"empty media type", dataURI(u";base64"_qs, png), true},
        {"non-image media type", dataURI(u"text/plain;base64"_qs, png), true},
        {"line break in payload",
         u"data:image/png;base64,"_qs + payload.left(8) + u'\n' + payload.mid(8), false},
        {"space in payload", u"data:image/png;base64,"_qs + payload.left(8) + u' ' + payload.mid(8),
         false},
        {"second comma belongs to the payload",
         u"data:image/png;base64,"_qs + payload.left(8) + u',' + payload.mid(8), false},
        {"missing padding",
         u"data:image/png;base64,"_qs +
             payload.left(payload.size() - (payload.endsWith(u'=') ? 1 : 0)),
         !payload.endsWith(u'=')},
        {"no comma", u"data:image/png;base64"_qs, false},
        {"not an image", dataURI(u"image/png;base64"_qs, "hello world"), false},
        {"not a data URI", u"https://example.com/a.png"_qs, false},
    };
    for (const auto& [name, reference, decodes] : cases) {
        EXPECT_EQ(!images.image(reference).isNull(), decodes) << name;
        // A decoded image must be in memory under its key, and a refused reference must leave no
        // entry behind.
        EXPECT_EQ(images.cache().object(DataURIImageCache::cacheKey(reference)).has_value(),
                  decodes)
            << name;
    }
}

TEST_F(DataURIImageCacheTest, FileReferencesAreReadOnlyInsideTheImageFolder) {
    const QByteArray jpeg = encoded({10, 10}, "JPEG");
    QDir().mkpath(folderPath());
    // The name is given without an extension, and filePath() supplies it: the dot-dot case below
    // reaches the same file as "abc.jpg".
    QFile inside(folder.filePath(u"abc"_qs));
    ASSERT_TRUE(inside.open(QIODevice::WriteOnly));
    inside.write(jpeg);
    inside.close();
    QTemporaryDir elsewhere;
    QFile outside(elsewhere.filePath(u"x.jpg"_qs));
    ASSERT_TRUE(outside.open(QIODevice::WriteOnly));
    outside.write(jpeg);
    outside.close();
    // The link's own path lies in the folder and just its target is outside, so comparing path
    // text would let it through. The link has to be resolved before the check.
    QFile::link(outside.fileName(), folder.filePath(u"link"_qs));

    // The dot-dot path leaves the folder and comes back, so it counts as inside: what matters is
    // where a path ends, not how it is written.
    const QList<std::tuple<const char*, QString, bool>> cases = {
        {"in the folder", QUrl::fromLocalFile(inside.fileName()).toString(), true},
        {"outside", QUrl::fromLocalFile(outside.fileName()).toString(), false},
        {"dot-dot out of the folder",
         QUrl::fromLocalFile(folderPath() + u"/../images/abc.jpg"_qs).toString(), true},
        {"link out of the folder", QUrl::fromLocalFile(folder.filePath(u"link"_qs)).toString(),
         false},
        {"missing", QUrl::fromLocalFile(folder.filePath(u"missing"_qs)).toString(), false},
        {"the folder itself", QUrl::fromLocalFile(folderPath()).toString(), false},
    };
    for (const auto& [name, reference, decodes] : cases)
        EXPECT_EQ(!images.decodeImage(reference).isNull(), decodes)
            << name << " " << reference.toStdString();
}

TEST_F(DataURIImageCacheTest, CostAndThumbnails) {
    const QImage wide = QImage(1000, 500, QImage::Format_RGB32);
    // The cost is the size in bytes: 1000 x 500 pixels at 4 bytes each.
    EXPECT_EQ(DataURIImageCache::cost(wide), 2'000'000);
    // The longer side is brought to 512 and the other follows in proportion: 1000 x 500 becomes
    // 512 x 256.
    EXPECT_EQ(DataURIImageCache::thumbnail(wide).size(), QSize(512, 256));
    const QImage small(400, 300, QImage::Format_RGB32);
    // This cacheKey() is QImage's own and is equal just when both share the same pixel data, so a
    // small image must be passed through without a scaled or copied version.
    EXPECT_EQ(DataURIImageCache::thumbnail(small).cacheKey(), small.cacheKey());
    // A null image has no bytes but still costs 1, so no entry is free.
    EXPECT_EQ(DataURIImageCache::cost(QImage()), 1);

    const QString reference = dataURI(u"image/png;base64"_qs, encoded({1000, 500}));
    ASSERT_FALSE(images.image(reference).isNull());
    // Nothing asked for a thumbnail here: image() stores it beside the full picture, under the
    // same key.
    const auto thumb = images.thumbnailCache().object(DataURIImageCache::cacheKey(reference));
    ASSERT_TRUE(thumb);
    EXPECT_EQ(thumb->size(), QSize(512, 256));
}

TEST_F(DataURIImageCacheTest, RemoteImageOnDiskIsReadWithoutARequest) {
    const QString reference = u"r2://uploads/on-disk"_qs;
    // Puts the file in place under the reference's key, as an earlier download would have left it.
    await(folder.write(encoded({12, 9}, "JPEG"), DataURIImageCache::cacheKey(reference)));
    EXPECT_TRUE(images.image(reference).isNull()); // never reads the disk
    const QImage loaded = await(images.loadRemoteImage(reference));
    EXPECT_EQ(loaded.size(), QSize(12, 9));
    EXPECT_EQ(imageRequests(), 0u);
    EXPECT_EQ(images.image(reference).size(), QSize(12, 9)); // now from memory
}

TEST_F(DataURIImageCacheTest, MissDownloadsOnceAndKeepsTheFile) {
    const QByteArray jpeg = encoded({20, 10}, "JPEG");
    backend.on("GET", "/api/uploads/img", FakeBackend::Response{200, {}, jpeg.toStdString()});
    const QString reference = u"r2://uploads/a"_qs;
    EXPECT_TRUE(images.image(reference).isNull()); // never downloads
    EXPECT_EQ(imageRequests(), 0u);

    EXPECT_EQ(await(images.loadRemoteImage(reference)).size(), QSize(20, 10));
    EXPECT_EQ(imageRequests(), 1u);
    QFile file(fileFor(reference));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The file holds the downloaded bytes themselves, not a picture encoded anew.
    EXPECT_EQ(file.readAll(), jpeg);
    EXPECT_EQ(await(images.loadRemoteImage(reference)).size(), QSize(20, 10));
    EXPECT_EQ(imageRequests(), 1u);

    // Letter case makes a different reference.
    EXPECT_FALSE(await(images.loadRemoteImage(u"r2://uploads/A"_qs)).isNull());
    EXPECT_EQ(imageRequests(), 2u);
    EXPECT_NE(fileFor(u"r2://uploads/A"_qs), fileFor(reference));
}

TEST_F(DataURIImageCacheTest, FailedOrNonImageDownloadWritesNothingAndAsksAgain) {
    // The last case answers 200 with a page of HTML, so the status alone cannot decide; the body
    // has to decode as an image before it is kept.
    const QList<std::pair<const char*, FakeBackend::Response>> cases = {
        {"server error", FakeBackend::Response{500, {}, "oops"}},
        {"unauthorized", FakeBackend::Response{401, {}, ""}},
        {"error page with success", FakeBackend::Response{200, {}, "<html>not found</html>"}},
    };
    int round = 0;
    for (const auto& [name, response] : cases) {
        backend.on("GET", "/api/uploads/img", response);
        // A new reference for each round, so nothing remembered from one case can influence the
        // next.
        const QString reference = u"r2://uploads/bad-"_qs + QString::number(round++);
        const std::size_t before = imageRequests();
        EXPECT_TRUE(await(images.loadRemoteImage(reference)).isNull()) << name;
        EXPECT_FALSE(QFile::exists(fileFor(reference))) << name;
        EXPECT_TRUE(await(images.loadRemoteImage(reference)).isNull()) << name;
        // Two loads must make two requests: a failure is not remembered, and a later attempt can
        // still succeed.
        EXPECT_EQ(imageRequests(), before + 2) << name;
        EXPECT_FALSE(images.cache().object(DataURIImageCache::cacheKey(reference))) << name;
    }
}

TEST_F(DataURIImageCacheTest, LoadOfLocalReferencesDecodesOffTheCaller) {
    const QString reference = dataURI(u"image/jpeg;base64"_qs, encoded({7, 7}, "JPEG"));
    EXPECT_EQ(await(images.loadRemoteImage(reference)).size(), QSize(7, 7));
    EXPECT_TRUE(images.cache().object(DataURIImageCache::cacheKey(reference)));
    // Without the base64 marker the reference cannot be decoded. It must give a null image and not
    // be tried as a download.
    EXPECT_TRUE(await(images.loadRemoteImage(u"data:image/png,abc"_qs)).isNull());
    EXPECT_EQ(imageRequests(), 0u);
}

TEST(ObjectCacheTest, CountAndCostLimitsDropTheLeastRecentlyUsed) {
    // Room for three entries with a total cost of 100; whichever limit is passed first makes
    // entries leave.
    ObjectCache<QString, int> cache(3, 100);
    cache.insert(u"a"_qs, 1, 40);
    cache.insert(u"b"_qs, 2, 40);
    EXPECT_TRUE(cache.object(u"a"_qs)); // a is now the most recent
    cache.insert(u"c"_qs, 3, 40);       // 120 > 100: b leaves
    EXPECT_FALSE(cache.object(u"b"_qs));
    EXPECT_TRUE(cache.object(u"a"_qs));
    EXPECT_EQ(cache.totalCost(), 80);

    // An entry that could never fit is refused outright, and the two already there, "a" and "c",
    // are not pushed out for it.
    EXPECT_FALSE(cache.insert(u"huge"_qs, 9, 101)); // costs more than the whole cache
    EXPECT_FALSE(cache.object(u"huge"_qs));
    EXPECT_EQ(cache.count(), 2);

    cache.insert(u"d"_qs, 4, 1);
    cache.insert(u"e"_qs, 5, 1); // four entries: the oldest (c) leaves
    EXPECT_EQ(cache.count(), 3);
    // The lookup of "a" after "c" was inserted made "c" the oldest. The cost was just 82 of 100,
    // so it is the count limit that drops it.
    EXPECT_FALSE(cache.object(u"c"_qs));

    cache.insert(u"a"_qs, 10, 5); // replacing an entry updates its cost
    EXPECT_EQ(*cache.object(u"a"_qs), 10);
    // The old cost of "a", 40, is taken off before the new one is added: 5 for "a" and 1 each for
    // "d" and "e" make 7.
    EXPECT_EQ(cache.totalCost(), 7);
}
