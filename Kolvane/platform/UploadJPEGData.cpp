/*
 * Tries a direct encoding first and falls back to a redraw. Both paths share one JPEG encoder, and
 * a null image or a failed final encoding gives nothing.
 */
#include "platform/UploadJPEGData.h"

#include <QBuffer>
#include <QImageWriter>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kMaxSide = 1024;
constexpr qsizetype kMaxUnchangedBytes = 204800;
constexpr int kJpegQuality = 70;

std::optional<QByteArray> encodeJpeg(const QImage& image) {
    if (image.isNull())
        return std::nullopt;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpg");
    writer.setQuality(kJpegQuality);
    if (!writer.write(image))
        return std::nullopt;
    return bytes;
}

} // namespace

std::optional<QByteArray> uploadJPEGData(const QImage& image) {
    if (image.isNull())
        return std::nullopt;
    const int longest = std::max(image.width(), image.height());
    if (longest <= kMaxSide) {
        // A failed encoding or a JPEG of 204800 bytes or more falls through to the redraw, which
        // then keeps the size, as the factor is 1.
        if (auto jpeg = encodeJpeg(image); jpeg && jpeg->size() < kMaxUnchangedBytes)
            return jpeg;
    }
    const double factor = std::min(double(kMaxSide) / longest, 1.0);
    // 4000x3000 gives a factor of 0.256 and so 1024x768; a 5000x1 strip would round to height 0,
    // hence the floor of 1.
    const QSize target(std::max(1, int(std::lround(image.width() * factor))),
                       std::max(1, int(std::lround(image.height() * factor))));
    // Redrawn onto an opaque canvas, one pixel per point: transparency
    // becomes black, as JPEG has no alpha.
    QImage canvas(target, QImage::Format_RGB32);
    canvas.fill(Qt::black);
    {
        // The scope ends the painter before the canvas is encoded.
        QPainter painter(&canvas);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRect(QPoint(0, 0), target), image);
    }
    return encodeJpeg(canvas);
}
