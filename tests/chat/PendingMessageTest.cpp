/*
 * Builds pending messages from text, images and a reply, and checks the two forms each one holds.
 * The user message points at JPEG files in the image cache, while the wire message carries the
 * same bytes as data URLs, with the files in the same order. Images go to the cache during make,
 * under names taken from their content; each test has its own sandboxed folder, which lets it
 * count the files written.
 */
#include "chat/PendingMessage.h"

#include "cache/ImageCache.h"
#include "chat/ChatStreamClient.h"
#include "support/AppDataSandbox.h"
#include "support/LogCapture.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

const QDateTime enqueuedAt(QDate(2026, 3, 2), QTime(9, 0), Qt::UTC);

// One flat colour gives the same JPEG when encoded again and different bytes for another colour,
// which the digest names below rely on.
QImage solid(QColor color, QSize size = QSize(64, 48)) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

// The pointers refer to parts inside the message, so the message must outlive the list.
QList<const UIMessage::FilePart*> fileParts(const UIMessage& message) {
    QList<const UIMessage::FilePart*> files;
    for (const UIMessage::Part& part : message.parts) {
        if (const auto* file = part.asFile())
            files.append(file);
    }
    return files;
}

QString wireType(const JSONValue& part) {
    return part.toObject().value(QStringLiteral("type")).toString();
}

class PendingMessageTest : public ::testing::Test {
protected:
    // Must stay declared before the cache: members are initialised in this order, and the cache's
    // folder comes from the sandbox.
    AppDataSandbox sandbox;
    ImageCache cache{sandbox.path(QStringLiteral("images"))};
};

} // namespace

TEST_F(PendingMessageTest, TextOnly) {
    const auto pending =
        PendingMessage::make(QStringLiteral("Two eggs"), {}, std::nullopt, cache, enqueuedAt);
    ASSERT_TRUE(pending);
    ASSERT_EQ(pending->userMessage.parts.size(), 1);
    const auto* text = pending->userMessage.parts.first().asText();
    ASSERT_TRUE(text);
    EXPECT_EQ(text->text, QStringLiteral("Two eggs"));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9A-F-]{36}$")).match(text->id).hasMatch());
    EXPECT_TRUE(pending->localImages.isEmpty());
    // The wire message carries the id of the user message and equals what ChatStreamClient builds
    // for the same input.
    EXPECT_EQ(pending->wireMessage,
              ChatStreamClient::userParts(pending->userMessage.id, "Two eggs", {}, std::nullopt));
    EXPECT_EQ(pending->userMessage.role, UIMessage::Role::user);
    // The pending entry has an id of its own. It is first brought to the same form, without braces
    // and in upper case, so that a mere difference in format cannot satisfy the check.
    EXPECT_NE(pending->id.toString(QUuid::WithoutBraces).toUpper(), pending->userMessage.id);
}

TEST_F(PendingMessageTest, ImagesBecomeFilesNamedByDigestAndInlineDataUrls) {
    const QImage red = solid(Qt::red);
    const QImage blue = solid(Qt::blue);
    const ReplyToData reply{"m0", 1, "assistant", "Plan", "Meal plan"};
    // Empty text adds no part, so three images and the reply make four. Red comes twice to show
    // that equal content gets equal names.
    const auto pending =
        PendingMessage::make(QString(), {red, blue, red}, reply, cache, enqueuedAt);
    ASSERT_TRUE(pending);

    const auto files = fileParts(pending->userMessage);
    ASSERT_EQ(files.size(), 3);
    ASSERT_EQ(pending->localImages.size(), 3);
    ASSERT_EQ(pending->wireMessage.parts.size(), 4); // three files and the reply
    EXPECT_EQ(pending->userMessage.parts.size(), 4);
    EXPECT_EQ(pending->userMessage.parts.last(), UIMessage::Part::replyTo(reply));
    EXPECT_EQ(wireType(pending->wireMessage.parts.last()), QStringLiteral("data-replyTo"));

    for (int i = 0; i < 3; ++i) {
        const LocalImage& local = pending->localImages[i];
        QFile file(local.fileURL.toLocalFile());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << i;
        const QByteArray jpeg = file.readAll();
        // Hashing the file as read back ties the name to the stored bytes: 64 hex digits and .jpg.
        EXPECT_EQ(local.filename,
                  QCryptographicHash::hash(jpeg, QCryptographicHash::Sha256).toHex() + ".jpg");
        // Cutting the four characters of .jpg leaves the digest, which is the cache key.
        EXPECT_EQ(local.fileURL, cache.fileURL(local.filename.chopped(4)));

        EXPECT_EQ(files[i]->mediaType, QStringLiteral("image/jpeg"));
        EXPECT_EQ(files[i]->url, local.fileURL.toString(QUrl::FullyEncoded));
        EXPECT_TRUE(files[i]->url.startsWith(QStringLiteral("file:///")));
        EXPECT_EQ(files[i]->filename, local.filename);

        const auto wire = pending->wireMessage.parts[i].toObject();
        EXPECT_EQ(wire.value("type").toString(), QStringLiteral("file"));
        EXPECT_EQ(wire.value("mediaType").toString(), QStringLiteral("image/jpeg"));
        EXPECT_EQ(wire.value("filename").toString(), local.filename);
        EXPECT_EQ(wire.value("url").toString(),
                  QStringLiteral("data:image/jpeg;base64,") + QString::fromLatin1(jpeg.toBase64()));
    }
    // The same photo twice: one name, one file.
    EXPECT_EQ(pending->localImages[0], pending->localImages[2]);
    EXPECT_NE(pending->localImages[0], pending->localImages[1]);
    EXPECT_EQ(QDir(cache.directory()).entryList(QDir::Files).size(), 2);
}

TEST_F(PendingMessageTest, ImagesThatCannotBeEncodedAreLeftOut) {
    // A null QImage has no pixels to encode; the text alone still makes a message.
    const auto pending =
        PendingMessage::make(QStringLiteral("Lunch"), {QImage()}, std::nullopt, cache, enqueuedAt);
    ASSERT_TRUE(pending);
    EXPECT_EQ(pending->userMessage.parts.size(), 1);
    EXPECT_TRUE(pending->userMessage.parts.first().asText());
    EXPECT_EQ(pending->wireMessage.parts.size(), 1);
    EXPECT_TRUE(QDir(cache.directory()).entryList(QDir::Files).isEmpty());
}

TEST_F(PendingMessageTest, NothingIsBuiltWhenEveryImageFailsAndThereIsNoText) {
    LogCapture log;
    const ReplyToData reply{"m0", std::nullopt, "user", "q", std::nullopt};
    // The reply does not count as content: without text or a usable image the result is empty.
    EXPECT_FALSE(PendingMessage::make(QString(), {QImage(), QImage()}, reply, cache, enqueuedAt));
    // Two images fail, but one line is logged for the whole call.
    EXPECT_EQ(log.lines(QStringLiteral("com.kolvane.app.ChatHistory")).size(), 1);
    EXPECT_TRUE(QDir(cache.directory()).entryList(QDir::Files).isEmpty());
}

TEST_F(PendingMessageTest, AFailedFileWriteIsLoggedAndTheImageStillTravelsInline) {
    // A plain file where the image folder should be makes every write fail.
    const QString blocked = sandbox.path(QStringLiteral("blocked"));
    QFile placeholder(blocked);
    ASSERT_TRUE(placeholder.open(QIODevice::WriteOnly));
    placeholder.close();
    const ImageCache broken(blocked);

    LogCapture log;
    const auto pending =
        PendingMessage::make(QString(), {solid(Qt::green)}, std::nullopt, broken, enqueuedAt);
    ASSERT_TRUE(pending);
    ASSERT_EQ(pending->localImages.size(), 1);
    // The local image is listed although no file exists, so code that uses its URL must allow for
    // a missing file.
    EXPECT_FALSE(QFile::exists(pending->localImages.first().fileURL.toLocalFile()));
    EXPECT_TRUE(pending->wireMessage.parts.first().toObject().value("url").toString().startsWith(
        QStringLiteral("data:image/jpeg;base64,")));
    const QStringList lines = log.texts(QStringLiteral("com.kolvane.app.ChatHistory"));
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines.first().startsWith(QStringLiteral("image file write failed for ")));
}
