/*
 * Runs sequences of pinch, drag and double-tap calls on a new ImageViewerZoom and compares the
 * resulting scale, base scale and offset. Changed calls move the live values from the base, and
 * ended calls make them the base for the next gesture, so their order decides the result.
 */
#include "chat/ImageViewerZoom.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <functional>

TEST(ImageViewerZoomTest, GesturesKeepTheScaleWithinItsBounds) {
    struct Case {
        const char* name;
        std::function<void(ImageViewerZoom&)> gestures;
        double scale;
        double baseScale;
        QPointF offset;
    };
    const QList<Case> cases = {
        {"pinch past the top stops at 4",
         [](auto& z) {
             z.pinchChanged(9);
             z.pinchEnded();
         },
         4,
         4,
         {}},
        {"pinch below 1 stays at 1", [](auto& z) { z.pinchChanged(0.3); }, 1, 1, {}},
        {"pinch multiplies from the base",
         [](auto& z) {
             z.doubleTap();
             // 2.5 times 1.2 gives 3.0; without pinchEnded the base stays at 2.5.
             z.pinchChanged(1.2);
         },
         3.0,
         2.5,
         {}},
        {"double tap at 1 zooms to 2.5", [](auto& z) { z.doubleTap(); }, 2.5, 2.5, {}},
        {"double tap when barely zoomed resets",
         [](auto& z) {
             z.pinchChanged(1.005);
             z.pinchEnded();
             z.dragChanged({30, 5});
             // At 1.005 the tap resets to 1 instead of zooming to 2.5, and the pan goes too.
             z.doubleTap();
         },
         1,
         1,
         {}},
        {"drag pans without limit when zoomed",
         [](auto& z) {
             z.doubleTap();
             z.dragChanged({-900, 40});
             z.dragEnded();
             // Adds to the ended drag: -900 and -100 give -1000, while y stays at 40.
             z.dragChanged({-100, 0});
         },
         2.5,
         2.5,
         {-1000, 40}},
        {"drag at 1 does not pan",
         [](auto& z) {
             z.dragChanged({50, 0});
             z.dragEnded();
         },
         1,
         1,
         {}},
        {"pinch ending at 1 recentres",
         [](auto& z) {
             z.doubleTap();
             z.dragChanged({20, 20});
             z.dragEnded();
             // 2.5 times 0.1 is 0.25, which is held at 1.
             z.pinchChanged(0.1);
             z.pinchEnded();
         },
         1,
         1,
         {}},
    };
    for (const auto& c : cases) {
        ImageViewerZoom zoom;
        c.gestures(zoom);
        EXPECT_DOUBLE_EQ(zoom.scale, c.scale) << c.name;
        EXPECT_DOUBLE_EQ(zoom.baseScale, c.baseScale) << c.name;
        EXPECT_EQ(zoom.offset, c.offset) << c.name;
        // At scale 1 the stored base must be zero as well, or the next drag would start from an
        // old pan.
        if (zoom.scale == 1) {
            EXPECT_EQ(zoom.baseOffset, QPointF()) << c.name;
        }
    }
}
