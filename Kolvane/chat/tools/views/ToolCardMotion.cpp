/*
 * Animates card changes, either a block's height or a single number, and skips the motion when it
 * is reduced or the widget is not visible. Height changes run in two steps: the block is pinned to
 * its old height at once, then a queued call measures the new one and moves towards it. The pin is
 * a minimum and maximum height of equal value, so every way out after pinning has to release it.
 */
#include "chat/tools/views/ToolCardMotion.h"

#include "ui/Appearance.h"

#include <QEasingCurve>
#include <QLayout>
#include <QPointer>
#include <QWidget>

namespace {

const char* const heightAnimationName = "toolCardHeightEase";

// A block with wrapping content needs its height worked out for its present width; the plain size
// hint does not depend on that width.
int askedHeight(const QWidget* block) {
    const QLayout* layout = block->layout();
    if (layout && layout->hasHeightForWidth())
        return layout->totalHeightForWidth(block->width());
    return block->sizeHint().height();
}

void releaseHeight(QWidget* block) {
    block->setMinimumHeight(0);
    block->setMaximumHeight(QWIDGETSIZE_MAX);
}

} // namespace

namespace ToolCardMotion {

bool animates(const QWidget* widget) {
    return !Appearance::current().reduceMotion() && widget && widget->isVisible();
}

void easeHeight(QWidget* block, int fromHeight) {
    // A change that lands while an earlier one still moves starts from where
    // the block stands now.
    if (auto* running = block->findChild<QVariantAnimation*>(QLatin1String(heightAnimationName),
                                                             Qt::FindDirectChildrenOnly)) {
        // Stopping midway does not emit finished, so the release tied to that signal will not run
        // and is done by hand. The current height is read first, while the pin still holds.
        running->stop();
        delete running;
        fromHeight = block->height();
        releaseHeight(block);
    }
    if (!animates(block) || fromHeight < 0)
        return;
    // Widgets that the change added show only once the event loop turns, and
    // a layout counts no hidden widget: the block holds its old height until
    // then, and the move starts from there.
    block->setMinimumHeight(fromHeight);
    block->setMaximumHeight(fromHeight);
    QPointer<QWidget> guarded(block);
    QMetaObject::invokeMethod(
        block,
        [guarded, fromHeight] {
            // The block may be destroyed before this queued call gets its turn.
            if (!guarded)
                return;
            const int target = askedHeight(guarded);
            // Two changes in the same turn queue two calls; the later one replaces the animation
            // the earlier one started, so that only one drives the height.
            if (auto* earlier = guarded->findChild<QVariantAnimation*>(
                    QLatin1String(heightAnimationName), Qt::FindDirectChildrenOnly)) {
                earlier->stop();
                delete earlier;
            }
            if (target == fromHeight || !animates(guarded)) {
                releaseHeight(guarded);
                return;
            }
            // Owned by the block and found again by its object name, which is how a later change
            // can stop it.
            auto* animation = new QVariantAnimation(guarded);
            animation->setObjectName(QLatin1String(heightAnimationName));
            animation->setDuration(sectionMs);
            animation->setEasingCurve(QEasingCurve::OutCubic);
            animation->setStartValue(fromHeight);
            animation->setEndValue(target);
            QObject::connect(animation, &QVariantAnimation::valueChanged, guarded,
                             [guarded](const QVariant& value) {
                                 if (!guarded)
                                     return;
                                 guarded->setMinimumHeight(value.toInt());
                                 guarded->setMaximumHeight(value.toInt());
                             });
            // At the end the limits are lifted, so the layout can size the block freely again.
            QObject::connect(animation, &QVariantAnimation::finished, guarded, [guarded] {
                if (guarded)
                    releaseHeight(guarded);
            });
            animation->start(QAbstractAnimation::DeleteWhenStopped);
        },
        Qt::QueuedConnection);
}

void easeValue(QObject* owner, QWidget* shown, qreal from, qreal to,
               const std::function<void(qreal)>& apply) {
    // Without motion the end value is still applied, at once and exactly once, so callers need no
    // separate path.
    if (!animates(shown) || from == to) {
        apply(to);
        return;
    }
    auto* animation = new QVariantAnimation(owner);
    animation->setDuration(sectionMs);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    animation->setStartValue(from);
    animation->setEndValue(to);
    // The function is captured by copy because the animation outlives this call and the reference
    // passed in.
    QObject::connect(animation, &QVariantAnimation::valueChanged, owner,
                     [apply](const QVariant& value) { apply(value.toReal()); });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

} // namespace ToolCardMotion
