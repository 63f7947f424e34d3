/*
 * Rounds a rectangle by half its shorter side: 40 by 20 gets radius 10.
 */
#include "ui/CapsulePath.h"

#include <algorithm>

QPainterPath capsule(const QRectF& rect) {
    QPainterPath path;
    const qreal radius = std::min(rect.width(), rect.height()) / 2;
    path.addRoundedRect(rect, radius, radius);
    return path;
}
