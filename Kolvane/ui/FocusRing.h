#pragma once

#include <QRectF>

class QPainter;
class QWidget;

// The keyboard focus ring of the app's own controls: a rounded outline in
// the palette's accent, the same in light and dark.
class FocusRing {
public:
    static void paint(QPainter& painter, const QRectF& rect, qreal radius = 8);
    // The style sheet rule that draws the ring on a styled button.
    static QString styleSheetRule(const QString& selector, int radius = 8);
};
