/*
 * Turns a QImage into WebP bytes and back; a null image, a failed encode or undecodable bytes give
 * an empty result, not an error.
 */
#include "platform/ReplaySnapshotEncoder.h"

#include <webp/decode.h>
#include <webp/encode.h>

QByteArray ReplaySnapshotEncoder::encode(const QImage& image, int quality) {
    if (image.isNull())
        return {};
    // WebP reads bytes in R, G, B, A order.
    const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
    uint8_t* output = nullptr;
    // A negative quality selects lossless; otherwise it is clamped, so 150 encodes as 100.
    const size_t size =
        quality < 0
            ? WebPEncodeLosslessRGBA(rgba.constBits(), rgba.width(), rgba.height(),
                                     int(rgba.bytesPerLine()), &output)
            : WebPEncodeRGBA(rgba.constBits(), rgba.width(), rgba.height(),
                             int(rgba.bytesPerLine()), float(qBound(0, quality, 100)), &output);
    QByteArray bytes;
    // The QByteArray takes a copy, so the encoder's buffer can be freed right after; freeing null
    // after a failed encode is harmless.
    if (size > 0 && output)
        bytes = QByteArray(reinterpret_cast<const char*>(output), qsizetype(size));
    WebPFree(output);
    return bytes;
}

QImage ReplaySnapshotEncoder::decode(const QByteArray& webp) {
    int width = 0;
    int height = 0;
    const auto* data = reinterpret_cast<const uint8_t*>(webp.constData());
    if (!WebPGetInfo(data, size_t(webp.size()), &width, &height) || width <= 0 || height <= 0)
        return {};
    QImage image(width, height, QImage::Format_RGBA8888);
    // The pixels go straight into the image's own memory, so its size and stride are passed along.
    if (!WebPDecodeRGBAInto(data, size_t(webp.size()), image.bits(), size_t(image.sizeInBytes()),
                            int(image.bytesPerLine())))
        return {};
    return image;
}
