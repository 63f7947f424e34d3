#pragma once

#include <QRectF>

class QPainter;
class QWidget;

// The keyboard focus ring of the app's own controls: a rounded outline in
// the palette's accent, the same in light and dark.
class FocusRing {
public:
    static void paint(QPainter& painter, const QRectF& rect, qreal radius = 8);
    // Whether a control that draws its own ring shows it now: it has the
    // focus, and the focus came from the keyboard (never from a click).
    static bool shows(const QWidget* widget);
    // Set by the ring overlay as the keyboard's focus comes to `widget` and
    // goes; the control is drawn again.
    static void setShown(QWidget* widget, bool shown);
};
