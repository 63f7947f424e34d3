#pragma once

#include <QPointF>

// The zoom and pan of one page of the image viewer. A page is either at 1×
// (no panning, so horizontal drags page) or zoomed above 1× (drags pan
// without limit). Pinches multiply from the scale where the last gesture
// ended; a double tap toggles between 1× and 2.5× about the centre.
struct ImageViewerZoom {
    static constexpr double maxScale = 4.0;
    static constexpr double zoomedTapScale = 2.5;

    double scale = 1;
    double baseScale = 1;
    QPointF offset;
    QPointF baseOffset;

    bool pans() const { return scale > 1; }

    void pinchChanged(double magnification);
    // Gives true when the page springs back to 1× and the centre.
    bool pinchEnded();
    void dragChanged(QPointF translation);
    void dragEnded();
    void doubleTap();
    void reset();

    bool operator==(const ImageViewerZoom&) const = default;
};
