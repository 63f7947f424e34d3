#pragma once

#include <QColor>
#include <QImage>
#include <QRectF>
#include <QString>

class QPainter;

// Single-colour images drawn from the bundled SVGs: the shape comes from the
// file, the colour from the caller (like a template image). Symbols are the
// small icons named like "bolt.fill"; artwork is the larger named art such as
// the body gauge's torso. A symbol "name" lives at ui/symbols/name.svg and is
// listed in ui/ui.qrc; artwork likewise under ui/artwork. GUI thread only
// (rendered images are cached).
class TemplateImage {
public:
    static QString symbolPath(const QString& symbolName);
    static QString artworkPath(const QString& assetName);
    static bool exists(const QString& path);

    // The side of the square box a symbol takes next to text of `pointSize`.
    static qreal symbolBox(qreal pointSize) { return pointSize * 1.25; }

    // The image at `path` scaled to fit `size` (aspect kept), filled with
    // `color`, for a device of `devicePixelRatio`. Null for a missing file.
    static QImage render(const QString& path, const QSizeF& size, const QColor& color,
                         qreal devicePixelRatio);

    // Draws the image at `path` fitted and centred in `box`.
    static void paint(QPainter& painter, const QString& path, const QRectF& box,
                      const QColor& color);
    // Draws a symbol for text of `pointSize` centred on `center`.
    static void paintSymbol(QPainter& painter, const QString& symbolName, const QPointF& center,
                            qreal pointSize, const QColor& color);
};
