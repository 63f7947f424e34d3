#pragma once

#include <QEasingCurve>

#include <functional>

class QVariantAnimation;

// Ends a motion once its picture is final. An eased motion spends its last
// stretch moving by less than half a pixel (or half a colour level), and one
// whose overshoot is clamped away stands still after it first reaches its
// end: frames pushed then change nothing. The motion jumps to its end value
// at the first frame after which nothing drawn would change.
namespace MotionEnd {

// What lies beyond the end value: drawn (an overshoot shows), or clamped to
// the end (the drawing stops there).
enum class Overshoot {
    shows,
    clamped
};

// The moment, in milliseconds of a run of `durationMs` along `curve`, from
// which the drawing stays within half a unit of its end, where the whole run
// moves by `units` (pixels, colour levels).
int finalAtMs(const QEasingCurve& curve, int durationMs, double units,
              Overshoot overshoot = Overshoot::shows);

// Ends every run of `animation` (between two numbers) at finalAtMs(), where
// a change of its value by one moves the drawing by `unitsPerValue()` units
// (asked at the start of each run). Call it after connecting the drawing to
// the animation's values, so that the drawing takes each value before the
// jump to the end.
void endWhenFinal(QVariantAnimation* animation, std::function<double()> unitsPerValue,
                  Overshoot overshoot = Overshoot::shows);

// The units of an opacity run from 0 to 1: its colour levels.
constexpr double opacityLevels = 255;

} // namespace MotionEnd
