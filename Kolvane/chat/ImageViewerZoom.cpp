/*
 * Each gesture recomputes the live scale or offset from its base value, and the end of the gesture
 * makes the live value the next base.
 */
#include "chat/ImageViewerZoom.h"

#include <algorithm>

void ImageViewerZoom::pinchChanged(double magnification) {
    // From a base of 2.5, a magnification of 2 gives 5, held to 4.
    scale = std::max(std::min(baseScale * magnification, maxScale), 1.0);
}

bool ImageViewerZoom::pinchEnded() {
    baseScale = scale;
    if (scale > 1)
        return false;
    reset();
    return true;
}

void ImageViewerZoom::dragChanged(QPointF translation) {
    if (!pans())
        return;
    offset = baseOffset + translation;
}

void ImageViewerZoom::dragEnded() {
    baseOffset = offset;
}

void ImageViewerZoom::doubleTap() {
    if (scale > 1) {
        reset();
        return;
    }
    scale = zoomedTapScale;
    baseScale = zoomedTapScale;
}

void ImageViewerZoom::reset() {
    scale = 1;
    baseScale = 1;
    offset = {};
    baseOffset = {};
}
