/*
 * Turns an SVG and a colour into a tinted image and draws it. The path builders give a resource
 * path, paint() works out the pixel density from the painter and calls render(), which rasterises
 * the shape once and keeps the result in a cache shared by all callers. Later calls with the same
 * path, pixel size and colour skip the SVG entirely.
 */
#include "ui/TemplateImage.h"

#include <QFile>
#include <QHash>
#include <QLoggingCategory>
#include <QPaintDevice>
#include <QPainter>
#include <QSet>
#include <QSvgRenderer>

#include <cmath>

Q_LOGGING_CATEGORY(lcTemplateImage, "com.kolvane.app.TemplateImage")

QString TemplateImage::symbolPath(const QString& symbolName) {
    return QStringLiteral(":/symbols/%1.svg").arg(symbolName);
}

QString TemplateImage::artworkPath(const QString& assetName) {
    return QStringLiteral(":/artwork/%1.svg").arg(assetName);
}

bool TemplateImage::exists(const QString& path) {
    return QFile::exists(path);
}

QImage TemplateImage::render(const QString& path, const QSizeF& size, const QColor& color,
                             qreal devicePixelRatio) {
    // Works in device pixels from here on: 16 x 16 at ratio 2 gives a 32 x 32 image. An empty size
    // leaves before the cache is touched.
    const QSize pixels = (size * devicePixelRatio).toSize();
    if (pixels.isEmpty())
        return {};
    const QString key = QStringLiteral("%1|%2x%3|%4")
                            .arg(path)
                            .arg(pixels.width())
                            .arg(pixels.height())
                            .arg(color.rgba(), 8, 16, QLatin1Char('0'));
    // Images, not pixmaps: the cache lives until exit, past the application.
    static auto* cache = new QHash<QString, QImage>;
    if (auto found = cache->constFind(key); found != cache->constEnd())
        return *found;

    QSvgRenderer renderer(path);
    if (!renderer.isValid()) {
        // A failed load is not cached, so every call tries the file again; this set limits the
        // warning to one per path.
        static QSet<QString> reported;
        if (!reported.contains(path)) {
            reported.insert(path);
            qCWarning(lcTemplateImage, "no image at %s", qPrintable(path));
        }
        return {};
    }
    // A 100 x 50 drawing in 32 x 32 pixels becomes 32 x 16 and is drawn 8 pixels down, with
    // transparent bands above and below.
    QSizeF fitted = renderer.defaultSize();
    fitted.scale(pixels, Qt::KeepAspectRatio);
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const QRectF target((pixels.width() - fitted.width()) / 2,
                            (pixels.height() - fitted.height()) / 2, fitted.width(),
                            fitted.height());
        renderer.render(&painter, target);
        // Keep the shape's coverage, take the caller's colour.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(image.rect(), color);
    }
    // Set only after painting, because a painter on an image with a ratio would take the pixel
    // coordinates above as logical ones.
    image.setDevicePixelRatio(devicePixelRatio);
    if (cache->size() > 256)
        cache->clear();
    cache->insert(key, image);
    return image;
}

void TemplateImage::paint(QPainter& painter, const QString& path, const QRectF& box,
                          const QColor& color) {
    // Render for the pixels the box really covers: the device's pixel ratio and
    // any scaling on the way (offscreen rendering, shrunk rows).
    const QTransform toDevice = painter.deviceTransform();
    // The length of the transformed horizontal unit vector, so rotation does not change it: ratio
    // 2 scaled by 0.75 gives 1.5. It never drops below 1.
    const qreal ratio = std::max<qreal>(1.0, std::hypot(toDevice.m11(), toDevice.m12()));
    const QImage image = render(path, box.size(), color, ratio);
    if (image.isNull())
        return;
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(box.topLeft(), box.size()), image);
    painter.restore();
}

void TemplateImage::paintSymbol(QPainter& painter, const QString& symbolName, const QPointF& center,
                                qreal pointSize, const QColor& color) {
    const qreal side = symbolBox(pointSize);
    paint(painter, symbolPath(symbolName),
          QRectF(center.x() - side / 2, center.y() - side / 2, side, side), color);
}
