#pragma once

#include <QPainterPath>
#include <QRectF>

// A rounded rectangle whose shorter sides are half circles: the outline of
// pills, chips and banners, for drawing and for hit tests alike.
QPainterPath capsule(const QRectF& rect);
