#pragma once

#include "ui/PulsePalette.h"

#include <QPointF>

class QWidget;

// A soft shadow under a view: colour, blur radius and offset in points. A
// clear colour or zero radius draws nothing.
struct ShadowStyle {
    ThemedColor color;
    qreal radius = 0;
    QPointF offset;

    bool isVisible() const { return !color.isClear() && radius > 0; }

    // Puts the shadow on `widget` (a drop-shadow effect, reused when the widget
    // has one), resolving the colour for the current scheme. Call again when
    // the style or the scheme changes.
    void apply(QWidget* widget) const;

    friend bool operator==(const ShadowStyle& a, const ShadowStyle& b) {
        return a.color == b.color && a.radius == b.radius && a.offset == b.offset;
    }
};
