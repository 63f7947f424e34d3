/*
 * Checks the coach mark in three ways: its placement arithmetic, its painting and clicks, and its
 * look in both colour schemes. The placement is a static function from target, window and bubble
 * sizes to a geometry, so it is tested with plain numbers and no widget. The second test lays a
 * real overlay over a window, renders it onto white and then clicks the cut-out, the dim, the
 * bubble and the button in turn.
 */
#include "onboarding/views/CoachMarkOverlay.h"

#include "support/QtPrinters.h"
#include "support/Snapshot.h"

#include <QAbstractButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using Overlay = CoachMarkOverlay;

TEST(CoachMarkOverlayTest, TheBubbleStaysUnderTheTargetAndInsideTheWindowEdges) {
    struct Case {
        const char* name;
        QRectF target;
        QSizeF window;
        QSizeF bubble;
        // The target's centre, held between 28 and the window's width less 28. At the right edge
        // the centre is 780 and the limit 800 - 28 = 772.
        qreal arrowX;
        // The bubble's centre, held so that 14 stays free on both sides. For a bubble 300 wide the
        // lowest value is 14 + 150 = 164 and, in a window of 800, the highest is 800 - 14 - 150 =
        // 636.
        qreal bubbleX;
        // The arrow's top plus 10, plus 8, plus half the bubble's height. Nothing holds it inside
        // the window: the low target gives 600 + 18 + 50 = 668 in a window 600 high.
        qreal bubbleY;
    };
    const Case cases[] = {
        // hole (94, 194, 212, 42); arrow top 240; bubble 240 + 10 + 8 + 50.
        {"middle", {100, 200, 200, 30}, {800, 600}, {300, 100}, 200, 200, 308},
        // Near the right edge: the bubble's right edge 14 from it, the arrow at W - 28.
        {"right edge", {760, 200, 40, 30}, {800, 600}, {300, 100}, 772, 636, 308},
        // Near the left edge, symmetrically.
        {"left edge", {0, 200, 20, 30}, {800, 600}, {300, 100}, 28, 164, 308},
        // Before the first measurement: 320 wide, no height.
        {"unmeasured", {100, 200, 200, 30}, {800, 600}, {0, 0}, 200, 200, 258},
        // A window narrower than the bubble and 28: centred.
        {"narrow window", {10, 100, 100, 20}, {300, 500}, {300, 80}, 60, 150, 188},
        // Lower than the window: still under the target.
        {"low target", {100, 560, 100, 30}, {800, 600}, {300, 100}, 150, 164, 668},
        // Narrower than 56: the arrow's low bound wins.
        {"tiny window", {0, 0, 10, 10}, {40, 100}, {30, 20}, 28, 20, 48},
    };
    for (const Case& entry : cases) {
        const Overlay::Geometry g = Overlay::layout(entry.target, entry.window, entry.bubble);
        EXPECT_EQ(g.hole, entry.target.adjusted(-6, -6, 6, 6)) << entry.name;
        // QRectF's bottom is the top plus the height, without the off-by-one of QRect, so the
        // middle case gives 194 + 42 + 4 = 240.
        EXPECT_DOUBLE_EQ(g.arrowTop, g.hole.bottom() + 4) << entry.name;
        EXPECT_DOUBLE_EQ(g.arrowCenterX, entry.arrowX) << entry.name;
        EXPECT_DOUBLE_EQ(g.bubbleCenter.x(), entry.bubbleX) << entry.name;
        EXPECT_DOUBLE_EQ(g.bubbleCenter.y(), entry.bubbleY) << entry.name;
    }
}

TEST(CoachMarkOverlayTest, ATapAnywhereDismissesOnceAndTheCutOutStaysClear) {
    int dismissals = 0;
    QWidget window;
    window.setAttribute(Qt::WA_DontShowOnScreen);
    window.resize(800, 600);
    // The window owns the overlay. The counter is declared before the window and therefore
    // outlives the connection that writes to it.
    auto* overlay = new Overlay({{100, 200, 200, 30},
                                 QStringLiteral("Your day plan"),
                                 QStringLiteral("Click here to see your day plan."),
                                 QStringLiteral("Got it")},
                                &window);
    QObject::connect(overlay, &Overlay::dismissed, [&] { ++dismissals; });
    overlay->setGeometry(window.rect());
    window.show();

    // Drawn over white: the cut-out stays white, the rest is dimmed.
    QImage picture(overlay->size(), QImage::Format_ARGB32);
    picture.fill(Qt::white);
    // DrawChildren without DrawWindowBackground keeps the white fill underneath; a painted window
    // background would hide whether the cut-out is really left clear.
    overlay->render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
    EXPECT_EQ(picture.pixelColor(200, 215), QColor(Qt::white)) << "inside the cut-out";
    // White under a black scrim keeps the share 1 - scrimOpacity of its brightness. The tolerance
    // of 2 allows for rounding in the blending.
    EXPECT_NEAR(picture.pixelColor(10, 10).red(), qRound(255 * (1 - Overlay::scrimOpacity)), 2);

    QTest::mouseClick(overlay, Qt::LeftButton, {}, QPoint(200, 215)); // inside the cut-out
    EXPECT_EQ(dismissals, 1);
    QTest::mouseClick(overlay, Qt::LeftButton, {}, QPoint(700, 500)); // the dim
    EXPECT_EQ(dismissals, 2);
    // The bubble keeps its own clicks, so reading or touching the tip does not close it; the count
    // stays at 2 until the button is clicked.
    QTest::mouseClick(overlay->bubble(), Qt::LeftButton, {}, QPoint(4, 4)); // the bubble itself
    EXPECT_EQ(dismissals, 2);
    QTest::mouseClick(overlay->ctaButton(), Qt::LeftButton, {},
                      overlay->ctaButton()->rect().center());
    EXPECT_EQ(dismissals, 3);
    EXPECT_EQ(overlay->ctaButton()->accessibleDescription(), QStringLiteral("Closes the tip."));
    EXPECT_EQ(overlay->accessibleName(), QStringLiteral("Dismiss tip"));

    // The bubble sits under the target, at most 320 wide.
    const QRect bubble = overlay->bubble()->geometry();
    EXPECT_LE(bubble.width(), 320);
    // The hole ends at 200 + 30 + 6 = 236 and the arrow takes 10 below it, so the bubble's top has
    // to lie further down than both.
    EXPECT_GT(bubble.top(), 236 + 10);
}

TEST(CoachMarkOverlayTest, Snapshots) {
    for (ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        QWidget host;
        auto* overlay =
            new Overlay({{60, 180, 260, 28},
                         QStringLiteral("Your day plan"),
                         QStringLiteral("Click here to see your day plan. Everything you "
                                        "logged and planned lives in this list."),
                         QStringLiteral("Got it")},
                        &host);
        // The overlay is no layout item, so it is stretched over the host by hand inside the
        // callback.
        Snapshot::render(&host, {800, 600}, scheme, QStringLiteral("CoachMarkOverlay"),
                         [overlay](QWidget* widget) { overlay->setGeometry(widget->rect()); });
    }
}

} // namespace
