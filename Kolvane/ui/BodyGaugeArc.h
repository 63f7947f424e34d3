#pragma once

#include <QPainterPath>
#include <QRectF>

// The ring of the body gauge: a 270-degree arc open at the bottom, running
// clockwise on screen from the lower left over the top to the lower right.
// `progress` (0 to 1) is how much of it is drawn, from the lower-left end.
struct BodyGaugeArc {
    double progress = 0;

    // Radius as a share of the smaller side of the rectangle.
    static constexpr double radiusRatio = 375.0 / 1024.0;

    // Empty for a progress of 0 or less (or not a number).
    QPainterPath path(const QRectF& rect) const;
};
