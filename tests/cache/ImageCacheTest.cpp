/*
 * Checks the disk image cache against real files and the upload JPEG encoder against generated
 * pictures. A cache test builds the cache on a folder in its own sandbox, waits for each operation
 * with await, and then reads the entry back or inspects the folder through Qt's file classes, so
 * the state on disk is judged apart from what the cache reports. Upload tests pass in images of
 * chosen size and compressibility and decode the returned bytes to measure them. Log lines count
 * as behaviour, so a LogCapture is made before the call whose lines it has to see.
 */
#include "cache/ImageCache.h"

#include "platform/UploadJPEGData.h"
#include "support/AppDataSandbox.h"
#include "support/Await.h"
#include "support/LogCapture.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// Log category the tests filter by; the texts compared below are those logged under it.
const QString kLog = QStringLiteral("com.kolvane.app.ImageCache");
// The key doubles as a file name: its entry is abc.jpg, which several tests spell out.
const QString kKey = QStringLiteral("abc");

// ASSERT_TRUE returns from this helper alone, so a file that cannot be opened fails the test but
// lets the caller run on. An existing file is truncated.
void touch(const QString& path, const QByteArray& bytes = "x") {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

QStringList entries(const QString& folder) {
    // Hidden and system entries are listed too, so a dot file or a leftover temporary file shows
    // up in the comparisons.
    QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                               QDir::NoDotAndDotDot);
    // Plain string order lets the result be compared with a literal list.
    names.sort();
    return names;
}

// A flat picture compresses to almost nothing; noise does not compress at all.
QImage picture(int width, int height, bool noisy, QImage::Format format = QImage::Format_RGB32) {
    QImage image(width, height, format);
    image.fill(QColor(200, 120, 40));
    if (noisy) {
        // The fixed seed gives the same pixels on every call, so the encoded size does not vary
        // between runs.
        QRandomGenerator random(42);
        for (int y = 0; y < height; ++y) {
            // The cast needs a format of 32 bits per pixel. The OR below sets the alpha byte,
            // which keeps each random pixel opaque.
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < width; ++x)
                line[x] = random.generate() | 0xff000000u;
        }
    }
    return image;
}

// The yardstick for an image that passes through unscaled: one encode at quality 70. The
// byte-for-byte comparison below holds only while uploadJPEGData encodes with the same settings.
QByteArray plainJpeg(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpg");
    writer.setQuality(70);
    // EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and so need
    // a void function.
    EXPECT_TRUE(writer.write(image));
    return bytes;
}

// Bytes that do not decode give a null image of size 0 by 0, so the callers' size checks fail
// without a separate test. The reader opens the buffer itself.
QImage decoded(const QByteArray& jpeg) {
    QBuffer buffer;
    buffer.setData(jpeg);
    QImageReader reader(&buffer, "jpg");
    return reader.read();
}

class ImageCacheTest : public ::testing::Test {
protected:
    QString folder() const { return sandbox.path(QStringLiteral("data/images")); }

    // gtest makes a new fixture object for each test, and with it a new sandbox.
    AppDataSandbox sandbox;
};

TEST_F(ImageCacheTest, LivesInAPrivateImagesFolderOfTheAppData) {
    const QString directory = ImageCache::defaultDirectory();
    EXPECT_TRUE(directory.startsWith(sandbox.root()));
    EXPECT_TRUE(directory.endsWith(QStringLiteral("/images")));
    EXPECT_FALSE(directory.contains(QStringLiteral("Documents")));

    ImageCache cache(folder());
    ASSERT_TRUE(cache.isAvailable());
    // On Unix Qt also reports the current user's rights as separate flags. The mask drops those
    // and leaves the nine owner, group and other bits.
    constexpr auto kModeBits = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                               QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                               QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    // Mode 0700: the owner needs the execute bit to enter the folder, and nobody else gets a bit.
    EXPECT_EQ(QFile::permissions(folder()) & kModeBits,
              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(cache.fileURL(kKey), QUrl::fromLocalFile(folder() + QStringLiteral("/abc.jpg")));
}

TEST_F(ImageCacheTest, WrittenFilesAreOwnerOnlyWhateverTheUmask) {
    ImageCache cache(folder());
    // The most permissive umask: only the cache's own choice limits the rights.
    const mode_t previous = ::umask(0);
    // The umask belongs to the whole process, so it applies on whatever thread the write runs. It
    // is restored after await has returned, when the file has already been created.
    await(cache.write("jpeg bytes", kKey));
    ::umask(previous);
    constexpr auto kModeBits = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                               QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                               QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    // Mode 0600, the folder's rights without the execute bit.
    EXPECT_EQ(QFile::permissions(cache.filePath(kKey)) & kModeBits,
              QFile::ReadOwner | QFile::WriteOwner);
    EXPECT_EQ(await(cache.read(kKey)), QByteArray("jpeg bytes"));
}

TEST_F(ImageCacheTest, AWriteNeverReplacesAnExistingFile) {
    ImageCache cache(folder());
    // A miss is nullopt, which keeps it apart from an entry with no bytes.
    EXPECT_EQ(await(cache.read(kKey)), std::nullopt);

    await(cache.write("first", kKey));
    await(cache.write("second", kKey));

    EXPECT_EQ(await(cache.read(kKey)), QByteArray("first"));
    // One name in the folder also shows that the second write left no temporary file behind.
    EXPECT_EQ(entries(folder()), QStringList{QStringLiteral("abc.jpg")});
}

TEST_F(ImageCacheTest, KeysThatAreNotPlainFileNamesNeverReachTheDisk) {
    ImageCache cache(folder());
    // The target exists on purpose. From data/images the key ../outside/x would lead to
    // data/outside/x.jpg, so a key joined to the path unchecked would read these bytes or touch
    // this file.
    QDir(sandbox.root()).mkpath(QStringLiteral("data/outside"));
    QFile outside(sandbox.path(QStringLiteral("data/outside/x.jpg")));
    ASSERT_TRUE(outside.open(QIODevice::WriteOnly));
    outside.write("secret");
    outside.close();

    // Joined unchecked, the key .. would become the hidden file ...jpg and a/b a path into a
    // subfolder. The listing after the loop includes hidden names, so either would be noticed.
    for (const QString& key : {QStringLiteral("../outside/x"), QStringLiteral(".."),
                               QStringLiteral(""), QStringLiteral("a/b")}) {
        await(cache.write("bytes", key));
        EXPECT_EQ(await(cache.read(key)), std::nullopt) << key.toStdString();
    }
    EXPECT_TRUE(entries(folder()).isEmpty());
    EXPECT_TRUE(outside.open(QIODevice::ReadOnly));
    EXPECT_EQ(outside.readAll(), "secret");
}

TEST_F(ImageCacheTest, KeysAreTheSha256OfTheBytesOrOfTheReference) {
    // The well-known SHA-256 digest of the three bytes abc, as lower-case hex.
    EXPECT_EQ(ImageCache::keyForData("abc"),
              QStringLiteral("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
    // Both functions share one key space: a reference and image data made of the same bytes get
    // the same key.
    EXPECT_EQ(ImageCache::keyForReference(QStringLiteral("abc")), ImageCache::keyForData("abc"));
}

TEST_F(ImageCacheTest, EvictionKeepsEveryEntryWhoseNameWithoutExtensionIsKept) {
    ImageCache cache(folder());
    // The names probe how the extension is cut. Only the last one goes, so keep.me.jpg is held by
    // the key keep.me, while keep.jpg has the name keep and is not held.
    for (const char* name :
         {"abc.jpg", "abc.png", "def.jpg", "keep.me.jpg", "keep.jpg", ".hidden", "noext"})
        touch(QDir(folder()).filePath(QString::fromLatin1(name)));
    // A folder inside the cache goes with everything below it and counts as one entry.
    QDir(folder()).mkpath(QStringLiteral("nested/deeper"));
    touch(QDir(folder()).filePath(QStringLiteral("nested/deeper/file.jpg")));
    // A link to a folder outside: the link goes, what it points to stays.
    QDir().mkpath(sandbox.path(QStringLiteral("outside")));
    touch(sandbox.path(QStringLiteral("outside/photo.jpg")));
    ASSERT_TRUE(
        QFile::link(sandbox.path(QStringLiteral("outside")), folder() + QStringLiteral("/link")));

    LogCapture logs;
    const int removed =
        await(cache.evictAllExcept({kKey, QStringLiteral("keep.me")}, {QStringLiteral("noext")}));

    // Of nine entries, def.jpg, keep.jpg, .hidden, nested and link go, which makes the five below.
    // abc holds both its jpg and its png, and noext is named in the second argument alone.
    EXPECT_EQ(entries(folder()), (QStringList{"abc.jpg", "abc.png", "keep.me.jpg", "noext"}));
    EXPECT_EQ(removed, 5);
    EXPECT_EQ(logs.texts(kLog), QStringList{QStringLiteral("evicted 5 image files")});
    EXPECT_TRUE(QFileInfo::exists(sandbox.path(QStringLiteral("outside/photo.jpg"))));

    // A second pass with the same arguments finds nothing to remove and then logs nothing, not
    // even a count of zero.
    logs.clear();
    EXPECT_EQ(
        await(cache.evictAllExcept({kKey, QStringLiteral("keep.me")}, {QStringLiteral("noext")})),
        0);
    EXPECT_TRUE(logs.texts(kLog).isEmpty());

    // With nothing named to keep, the four survivors go as well.
    EXPECT_EQ(await(cache.evictAllExcept({}, {})), 4);
    EXPECT_TRUE(entries(folder()).isEmpty());
}

TEST_F(ImageCacheTest, ClearEmptiesTheFolderAndMakesItAgain) {
    ImageCache cache(folder());
    await(cache.write("x", kKey));
    QDir(folder()).mkpath(QStringLiteral("nested"));
    EXPECT_TRUE(await(cache.clear()));
    EXPECT_TRUE(QFileInfo(folder()).isDir());
    EXPECT_TRUE(entries(folder()).isEmpty());

    // A missing folder is no failure: clear still returns true and creates it.
    QDir(folder()).removeRecursively();
    EXPECT_TRUE(await(cache.clear()));
    EXPECT_TRUE(QFileInfo(folder()).isDir());
}

TEST_F(ImageCacheTest, AnImagesFolderThatIsALinkIsNeitherEmptiedNorWrittenThrough) {
    const QString outside = sandbox.path(QStringLiteral("outside"));
    QDir().mkpath(outside);
    touch(outside + QStringLiteral("/holiday.jpg"));
    // The parent has to exist before the link can be made, and the link has to be there before the
    // cache is constructed.
    QDir().mkpath(sandbox.path(QStringLiteral("data")));
    ASSERT_TRUE(QFile::link(outside, folder()));

    // Capture starts before the constructor, which is where the refusal is logged.
    LogCapture logs;
    ImageCache cache(folder());
    EXPECT_FALSE(cache.isAvailable());
    EXPECT_TRUE(logs.texts(QStringLiteral("com.kolvane.app.Files"))
                    .join(u'\n')
                    .contains(QStringLiteral("leaving the link")));
    // Each call declines in its own way: eviction counts 0, clear returns false, and the write
    // leaves nothing behind in the target.
    EXPECT_EQ(await(cache.evictAllExcept({}, {})), 0);
    EXPECT_FALSE(await(cache.clear()));
    await(cache.write("x", kKey));
    EXPECT_EQ(entries(outside), QStringList{QStringLiteral("holiday.jpg")});
    // The link itself must survive too, not just the folder it points to.
    EXPECT_TRUE(QFileInfo(folder()).isSymLink());
}

TEST_F(ImageCacheTest, WithoutItsFolderTheCacheIsUnavailableAndSaysSo) {
    // A plain file named blocked stands where a parent folder is needed, so blocked/images cannot
    // be created.
    touch(sandbox.path(QStringLiteral("blocked")));
    LogCapture logs;
    ImageCache cache(sandbox.path(QStringLiteral("blocked/images")));
    EXPECT_FALSE(cache.isAvailable());
    // ASSERT, because at(0) on the next line needs an entry to exist.
    ASSERT_EQ(logs.texts(kLog).size(), 1);
    EXPECT_TRUE(logs.texts(kLog).at(0).startsWith(QStringLiteral("image cache unavailable")));

    logs.clear();
    // The write gives the caller no result to test, so its one log line, which names the key, is
    // how the failure shows.
    await(cache.write("x", kKey));
    ASSERT_EQ(logs.texts(kLog).size(), 1);
    EXPECT_TRUE(logs.texts(kLog).at(0).startsWith(QStringLiteral("write failed for abc: ")));
    // Reading from an unavailable cache looks like an ordinary miss.
    EXPECT_EQ(await(cache.read(kKey)), std::nullopt);
    EXPECT_FALSE(await(cache.clear()));

    // Braces make this an object; with round brackets the line would declare a function.
    ImageCache nowhere{QString()};
    EXPECT_FALSE(nowhere.isAvailable());
}

TEST_F(ImageCacheTest, UploadDataKeepsSmallImagesAndRedrawsLargeOnes) {
    struct Case {
        const char* name;
        QImage image;
        QSize expectedSize;
        bool expectUnchanged; // the plain JPEG of the input
    };
    // Two limits are at work, 1024 pixels on the longest side and a byte count. 4096 by 2048
    // shrinks by a factor of 4 to 1024 by 512. For 1025 by 100 the height becomes 100 * 1024 /
    // 1025 = 99.9, which rounds back to 100. The noisy 800 by 600 is within the pixel limit and
    // breaks only the byte limit.
    const QList<Case> cases = {
        {"1024 wide and small stays as encoded", picture(1024, 768, false), {1024, 768}, true},
        {"longest side 1024 on the height", picture(500, 1024, false), {500, 1024}, true},
        {"4096 by 2048 is redrawn at 1024 by 512", picture(4096, 2048, false), {1024, 512}, false},
        {"just over 1024 is scaled down", picture(1025, 100, false), {1024, 100}, false},
        {"800 by 600 too many bytes is redrawn at the same size",
         picture(800, 600, true),
         {800, 600},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<QByteArray> jpeg = uploadJPEGData(c.image);
        ASSERT_TRUE(jpeg.has_value());
        const QImage result = decoded(*jpeg);
        EXPECT_EQ(result.size(), c.expectedSize);
        EXPECT_FALSE(result.hasAlphaChannel());
        // Bytes are compared just for images that pass through; for a redrawn one the dimensions
        // are what is promised.
        if (c.expectUnchanged) {
            EXPECT_EQ(*jpeg, plainJpeg(c.image));
        }
    }

    // The noisy image really is over the limit, and its redraw is returned
    // even though it still is.
    const std::optional<QByteArray> noisy = uploadJPEGData(picture(800, 600, true));
    ASSERT_TRUE(noisy.has_value());
    // 204800 is 200 * 1024 bytes.
    EXPECT_GE(noisy->size(), 204800);

    // Redrawn onto an opaque canvas: what was transparent comes out black.
    QImage clear(2048, 2048, QImage::Format_ARGB32_Premultiplied);
    clear.fill(Qt::transparent);
    // A missing result becomes empty bytes and then a null image, so the size check stops the test
    // before a pixel is read.
    const QImage opaque = decoded(uploadJPEGData(clear).value_or(QByteArray()));
    ASSERT_EQ(opaque.size(), QSize(1024, 1024));
    // Below 8 rather than exactly 0, since JPEG is lossy.
    EXPECT_LT(qGray(opaque.pixel(512, 512)), 8);

    EXPECT_EQ(uploadJPEGData(QImage()), std::nullopt);
}

TEST_F(ImageCacheTest, UploadDataCapsTheLongestSideAt1024Pixels) {
    QImage small(1024, 768, QImage::Format_RGB32);
    // A new QImage has uninitialised pixels, so it is filled before it is encoded.
    small.fill(Qt::darkCyan);
    EXPECT_EQ(decoded(uploadJPEGData(small).value_or(QByteArray())).size(), QSize(1024, 768));

    QImage large(4096, 2048, QImage::Format_ARGB32);
    large.fill(Qt::transparent);
    EXPECT_EQ(decoded(uploadJPEGData(large).value_or(QByteArray())).size(), QSize(1024, 512));

    // Too many bytes at full size: redrawn at the same size and returned anyway.
    const auto data = uploadJPEGData(picture(800, 600, true));
    ASSERT_TRUE(data);
    EXPECT_GE(data->size(), 204800);
    EXPECT_EQ(decoded(*data).size(), QSize(800, 600));

    EXPECT_FALSE(uploadJPEGData(QImage()));
}

TEST_F(ImageCacheTest, FolderIsPrivateAndFilesAreNamedByKey) {
    const ImageCache cache(folder());
    const QFileInfo info(cache.directory());
    EXPECT_TRUE(info.isDir());
    EXPECT_EQ(info.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::ExeOther), 0);
    // directory and fileURL have to agree, so that joining the folder, the key and .jpg by hand
    // names the same file.
    EXPECT_EQ(cache.fileURL(QStringLiteral("abc")).toLocalFile(),
              cache.directory() + QStringLiteral("/abc.jpg"));
}

} // namespace
