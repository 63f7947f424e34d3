#include "ui/BodyGaugeArc.h"

#include <algorithm>
#include <cmath>

QPainterPath BodyGaugeArc::path(const QRectF& rect) const {
    QPainterPath path;
    if (!(progress > 0)) // also catches NaN
        return path;
    const double radius = std::min(rect.width(), rect.height()) * radiusRatio;
    const double sweep = progress < 1 ? 270.0 * progress : 270.0;
    const QRectF circle(rect.center().x() - radius, rect.center().y() - radius, 2 * radius,
                        2 * radius);
    // Angles here grow clockwise from the positive x axis with y pointing down;
    // QPainterPath measures counter-clockwise, hence the signs.
    const double start = 135.0;
    path.arcMoveTo(circle, -start);
    path.arcTo(circle, -start, -sweep);
    return path;
}
