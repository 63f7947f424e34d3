#pragma once

#include <QEasingCurve>

#include <functional>

class QVariantAnimation;
class QWidget;

// The chat's small entrances and exits: a widget fades in or out while it
// scales about its centre and, optionally, slides up from below. Each runs
// on the widget itself and is skipped when the user asks for reduced motion
// (the widget is then simply shown or the exit finishes at once). A widget
// that already carries a graphics effect of its own is left alone.
namespace ChatMotion {

struct Move {
    int durationMs = 180;
    qreal scale = 1.0; // the start of an entrance, the end of an exit
    int slide = 0;     // pixels below the widget's place
    QEasingCurve curve = QEasingCurve::OutCubic;
    // Also grow (or shrink) the widget's maximum height, so the layout
    // around it moves along instead of jumping.
    bool height = false;
};

// The running entrance, owned by the widget; null when none runs.
QVariantAnimation* enter(QWidget* widget, const Move& move);
// Runs `done` when the exit ends (at once without motion); the widget stays
// where it is until then.
QVariantAnimation* leave(QWidget* widget, const Move& move, std::function<void()> done);
// The entrance or exit running on `widget`, if any.
QVariantAnimation* running(const QWidget* widget);

} // namespace ChatMotion
