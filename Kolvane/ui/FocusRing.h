#pragma once

#include <QRectF>

class QPainter;
class QWidget;

// The keyboard focus ring of the app's own controls: a rounded outline in
// the palette's accent, the same in light and dark.
class FocusRing {
public:
    static void paint(QPainter& painter, const QRectF& rect, qreal radius = 8);
};
