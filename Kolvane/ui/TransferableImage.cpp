#include "ui/TransferableImage.h"

#include <QBuffer>
#include <QImageReader>
#include <QMimeData>

TransferableImage TransferableImage::fromData(const QByteArray& data) {
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // Show the photo the way it was taken up (its orientation tag applied),
    // at its own size.
    reader.setAutoTransform(true);
    QImage image = reader.read();
    // A failed read yields a null image rather than an exception, so it is turned into one here;
    // fromMimeData relies on that to move on to the next format.
    if (image.isNull())
        throw TransferableImageError::decodeFailed();
    return TransferableImage{std::move(image)};
}

TransferableImage TransferableImage::fromMimeData(const QMimeData& mimeData) {
    for (const QString& format : mimeData.formats()) {
        if (!format.startsWith(QLatin1String("image/")))
            continue;
        const QByteArray bytes = mimeData.data(format);
        if (bytes.isEmpty())
            continue;
        try {
            return fromData(bytes);
        } catch (const TransferableImageError&) {
            // Try the next representation.
        }
    }
    if (mimeData.hasImage()) {
        const QImage image = qvariant_cast<QImage>(mimeData.imageData());
        if (!image.isNull())
            return TransferableImage{image};
    }
    throw TransferableImageError::decodeFailed();
}
