#pragma once

#include <QVariantAnimation>

#include <functional>

class QWidget;

// The motion of a card's sections opening and closing: an ease-out of 0.18 s.
// Nothing moves while the user asks for reduced motion, or while the widget is
// not on screen (a card built and opened before it shows starts in its end
// state).
namespace ToolCardMotion {

inline constexpr int sectionMs = 180;

// Whether a change to `widget` should move now.
bool animates(const QWidget* widget);

// Eases `block` from `fromHeight` (its height before the change that was just
// laid out) to the height its contents now ask for, clipping while it moves.
// Without motion, or when the height does not change, the block is left at
// its end state at once.
void easeHeight(QWidget* block, int fromHeight);

// A turning value (for example a chevron's angle in degrees) eased from
// `from` to `to`; `apply` receives every step and the end value. Without
// motion `apply` gets `to` at once. The animation lives with `owner`.
void easeValue(QObject* owner, QWidget* shown, qreal from, qreal to,
               const std::function<void(qreal)>& apply);

} // namespace ToolCardMotion
