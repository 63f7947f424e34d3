/*
 * Prepares one outgoing message in two parallel forms. Each image is encoded once, and the same
 * bytes go both to a file named by their hash, which the displayed parts point to, and into a data
 * URL for the wire. Text and reply are then added, and both forms are built around one fresh
 * message id.
 */
#include "chat/PendingMessage.h"

#include "chat/ChatHistoryLog.h"
#include "chat/ChatImageFolder.h"
#include "chat/ChatStreamClient.h"
#include "platform/UploadJPEGData.h"

#include <QCryptographicHash>
#include <QSaveFile>

namespace {

QString newUpperUuid() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

// Replaces any file of that name; the same bytes always get the same name.
void writeImageFile(const QUrl& fileURL, const QByteArray& jpeg) {
    // QSaveFile replaces the target only on commit, so a failed write leaves an earlier file
    // intact. The failure is logged and not reported to the caller: the message is still built,
    // with its bytes inline in the wire form.
    QSaveFile file(fileURL.toLocalFile());
    if (!file.open(QIODevice::WriteOnly) || file.write(jpeg) != jpeg.size() || !file.commit()) {
        qCCritical(lcChatHistory, "image file write failed for %s: %s",
                   qUtf8Printable(fileURL.fileName()), qUtf8Printable(file.errorString()));
    }
}

} // namespace

std::optional<PendingMessage> PendingMessage::make(const QString& text, const QList<QImage>& images,
                                                   const std::optional<ReplyToData>& replyTo,
                                                   const ChatImageFolder& imageCache,
                                                   const QDateTime& enqueuedAt) {
    QList<UIMessage::Part> displayParts;
    QList<LocalImage> localImages;
    QList<ChatTurnMessage::File> wireFiles;

    for (const QImage& image : images) {
        const auto jpeg = uploadJPEGData(image);
        if (!jpeg)
            continue;
        const QString filename =
            QString::fromLatin1(
                QCryptographicHash::hash(*jpeg, QCryptographicHash::Sha256).toHex()) +
            QStringLiteral(".jpg");
        // Chops ".jpg" off again, so the folder is asked with the bare 64-digit hash.
        const QUrl fileURL = imageCache.fileURL(filename.chopped(4));
        writeImageFile(fileURL, *jpeg);

        const QString mediaType = QStringLiteral("image/jpeg");
        displayParts.append(
            UIMessage::Part::file(mediaType, fileURL.toString(QUrl::FullyEncoded), filename));
        localImages.append({fileURL, filename});
        wireFiles.append(
            {mediaType,
             QStringLiteral("data:image/jpeg;base64,") + QString::fromLatin1(jpeg->toBase64()),
             filename});
    }

    // A reply alone does not save the message: two unencodable images, no text and a reply still
    // give nothing. With the text "hi", it goes out without images. A call with neither images nor
    // text is not stopped here.
    if (!images.isEmpty() && localImages.isEmpty() && text.isEmpty()) {
        qCWarning(lcChatHistory, "none of %lld images could be encoded; message not sent",
                  static_cast<long long>(images.size()));
        return std::nullopt;
    }

    // Displayed parts are ordered images, text, reply; empty text adds no part.
    if (!text.isEmpty())
        displayParts.append(UIMessage::Part::text(newUpperUuid(), text));
    if (replyTo)
        displayParts.append(UIMessage::Part::replyTo(*replyTo));

    const QString messageId = newUpperUuid();
    PendingMessage pending;
    pending.id = QUuid::createUuid();
    pending.text = text;
    pending.localImages = std::move(localImages);
    pending.wireMessage = ChatStreamClient::userParts(messageId, text, wireFiles, replyTo);
    pending.userMessage = UIMessage{messageId, UIMessage::Role::user, std::move(displayParts)};
    pending.enqueuedAt = enqueuedAt;
    return pending;
}
