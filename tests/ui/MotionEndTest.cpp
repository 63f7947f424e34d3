#include "ui/MotionEnd.h"

#include <QSignalSpy>
#include <QVariantAnimation>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

// What a drawing of `units` shows at `progress` of the curve: whole units,
// clamped at the end where the overshoot is.
int drawnAt(const QEasingCurve& curve, double progress, double units,
            MotionEnd::Overshoot overshoot) {
    double value = curve.valueForProgress(progress);
    if (overshoot == MotionEnd::Overshoot::clamped)
        value = std::min(value, 1.0);
    return int(std::lround(value * units));
}

} // namespace

// From the moment a motion ends, every later frame would have drawn the end;
// the frame before it would not.
TEST(MotionEndTest, AMotionEndsAtTheFirstMomentItsPictureIsFinal) {
    struct Case {
        const char* name;
        QEasingCurve::Type curve;
        int durationMs;
        double units;
        MotionEnd::Overshoot overshoot;
        int atMostMs; // where the motion stands still long before its time
    };
    const Case cases[] = {
        {"spring clamped at its place", QEasingCurve::OutBack, 350, 300,
         MotionEnd::Overshoot::clamped, 150},
        {"spring that shows its overshoot", QEasingCurve::OutBack, 350, 300,
         MotionEnd::Overshoot::shows, 350},
        {"fade", QEasingCurve::OutCubic, 250, MotionEnd::opacityLevels, MotionEnd::Overshoot::shows,
         235},
        {"short slide", QEasingCurve::OutCubic, 280, 8, MotionEnd::Overshoot::shows, 180},
        {"linear", QEasingCurve::Linear, 200, MotionEnd::opacityLevels, MotionEnd::Overshoot::shows,
         200},
    };
    for (const Case& c : cases) {
        const QEasingCurve curve(c.curve);
        const int end = MotionEnd::finalAtMs(curve, c.durationMs, c.units, c.overshoot);
        EXPECT_LE(end, c.atMostMs) << c.name;
        EXPECT_GT(end, 0) << c.name;
        const int last = int(std::lround(c.units));
        for (int ms = end; ms <= c.durationMs; ++ms)
            EXPECT_EQ(drawnAt(curve, double(ms) / c.durationMs, c.units, c.overshoot), last)
                << c.name << " at " << ms;
        // Just before, it is still half a unit away or more.
        const double left = 1 - curve.valueForProgress(double(end - 1) / c.durationMs);
        const double away =
            c.overshoot == MotionEnd::Overshoot::clamped ? std::max(left, 0.0) : std::abs(left);
        EXPECT_GE(away * c.units, 0.5) << c.name;
    }
}

// A drawer's spring from its place to 300 points away: it stops, at the end
// value and with its end signalled once, on the frame from which the clamped
// drawing stands still, and runs on until then.
TEST(MotionEndTest, AnAnimationStopsOnItsEndValueOnceThePictureIsFinal) {
    QVariantAnimation animation;
    animation.setDuration(350);
    animation.setEasingCurve(QEasingCurve::OutBack);
    animation.setStartValue(0.0);
    animation.setEndValue(1.0);
    double drawn = 0;
    QObject::connect(&animation, &QVariantAnimation::valueChanged, &animation,
                     [&drawn](const QVariant& value) { drawn = std::min(value.toDouble(), 1.0); });
    MotionEnd::endWhenFinal(
        &animation, [] { return 300.0; }, MotionEnd::Overshoot::clamped);
    const int end =
        MotionEnd::finalAtMs(animation.easingCurve(), 350, 300, MotionEnd::Overshoot::clamped);
    QSignalSpy finished(&animation, &QAbstractAnimation::finished);

    for (int round = 0; round < 2; ++round) { // and again when started anew
        animation.start();
        animation.setCurrentTime(end - 1);
        EXPECT_EQ(animation.state(), QAbstractAnimation::Running) << round;
        EXPECT_LT(drawn, 1.0) << round;
        animation.setCurrentTime(end);
        EXPECT_EQ(animation.state(), QAbstractAnimation::Stopped) << round;
        EXPECT_EQ(drawn, 1.0) << round;
        EXPECT_EQ(animation.currentTime(), 350) << round;
        EXPECT_EQ(finished.count(), round + 1);
        drawn = 0;
    }
}
