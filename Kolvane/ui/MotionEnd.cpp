/*
 * Cuts an eased animation short once the rest of its run would move the drawing by less than half
 * a unit. endWhenFinal() asks finalAtMs() for that moment whenever a run starts, keeps it in an
 * integer shared by its two connections, and jumps to the end from the value signal.
 */
#include "ui/MotionEnd.h"

#include <QVariantAnimation>

#include <algorithm>
#include <cmath>
#include <memory>

namespace MotionEnd {

// Scans backwards because an overshooting curve can touch its end and leave it again. A linear run
// of 200 ms over 4 units is still 0.5 away at 175 ms, so the result is 176.
int finalAtMs(const QEasingCurve& curve, int durationMs, double units, Overshoot overshoot) {
    if (durationMs <= 0)
        return 0;
    // From the end back to the last moment still half a unit away.
    for (int ms = durationMs - 1; ms >= 0; --ms) {
        const double left = 1 - curve.valueForProgress(double(ms) / durationMs);
        const double away = overshoot == Overshoot::clamped ? std::max(left, 0.0) : std::abs(left);
        if (away * units >= 0.5)
            return ms + 1;
    }
    return 0;
}

void endWhenFinal(QVariantAnimation* animation, std::function<double()> unitsPerValue,
                  Overshoot overshoot) {
    // -1 means that no run is in progress.
    auto finalAt = std::make_shared<int>(-1);
    QObject::connect(
        animation, &QAbstractAnimation::stateChanged, animation,
        [animation, finalAt, unitsPerValue, overshoot](QAbstractAnimation::State now,
                                                       QAbstractAnimation::State) {
            if (now != QAbstractAnimation::Running) {
                *finalAt = -1;
                return;
            }
            const double units =
                std::abs(animation->endValue().toDouble() - animation->startValue().toDouble()) *
                unitsPerValue();
            *finalAt = finalAtMs(animation->easingCurve(), animation->duration(), units, overshoot);
        });
    // The jump emits valueChanged again; the test against the duration stops that second call from
    // jumping once more.
    QObject::connect(animation, &QVariantAnimation::valueChanged, animation, [animation, finalAt] {
        const int duration = animation->duration();
        if (*finalAt < 0 || animation->state() != QAbstractAnimation::Running ||
            animation->direction() != QAbstractAnimation::Forward || animation->loopCount() != 1 ||
            animation->currentTime() < *finalAt || animation->currentTime() >= duration)
            return;
        // The end value is drawn and the run stops, as at its natural end.
        animation->setCurrentTime(duration);
    });
}

} // namespace MotionEnd
