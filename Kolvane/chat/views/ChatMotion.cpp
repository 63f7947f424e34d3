/*
 * Fades, scales and slides a widget in or out by driving one progress value, 0 for gone and 1 for
 * in place, through a graphics effect on that widget. Entrances and exits share one routine, which
 * first drops the motion already on the widget. The animation is a named child of the widget and
 * the effect belongs to it, so no state is kept elsewhere.
 */
#include "chat/views/ChatMotion.h"

#include "ui/Appearance.h"
#include "ui/MotionEnd.h"

#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace {

const char* const animationName = "chatMotion";

// Opacity plus a scale about the centre and a vertical offset.
class MotionEffect : public QGraphicsOpacityEffect {
public:
    using QGraphicsOpacityEffect::QGraphicsOpacityEffect;

    void set(qreal opacity, qreal scale, qreal offset) {
        m_scale = scale;
        m_offset = offset;
        setOpacity(opacity);
        // Setting an unchanged opacity repaints nothing, so a step past progress 1, where only
        // scale and offset move, needs this repaint.
        update();
    }

protected:
    void draw(QPainter* painter) override {
        const QPointF centre = boundingRect().center();
        painter->save();
        // Painter transforms act last to first: the centre moves to the origin, is scaled there
        // and moves back. The offset sits outside the scale, so it stays in unscaled pixels.
        painter->translate(centre + QPointF(0, m_offset));
        painter->scale(m_scale, m_scale);
        painter->translate(-centre);
        QGraphicsOpacityEffect::draw(painter);
        painter->restore();
    }

private:
    qreal m_scale = 1;
    qreal m_offset = 0;
};

// Stopping an animation before its end does not emit finished, so the `done` of an exit cut short
// by a new motion is never run.
void stopRunning(QWidget* widget) {
    if (auto* old = widget->findChild<QVariantAnimation*>(QLatin1String(animationName),
                                                          Qt::FindDirectChildrenOnly)) {
        old->stop();
        delete old;
    }
}

QVariantAnimation* run(QWidget* widget, const ChatMotion::Move& move, bool entering,
                       std::function<void()> done) {
    stopRunning(widget);
    // Another kind of effect is the widget's own, and setGraphicsEffect would delete it; a
    // MotionEffect found here is left from an earlier motion and may be replaced.
    const bool ownEffect =
        widget->graphicsEffect() && !dynamic_cast<MotionEffect*>(widget->graphicsEffect());
    if (Appearance::current().reduceMotion() || ownEffect) {
        if (widget->graphicsEffect() && !ownEffect)
            widget->setGraphicsEffect(nullptr);
        // A height move that was cut short leaves its cap behind.
        widget->setMaximumHeight(QWIDGETSIZE_MAX);
        if (done)
            done();
        return nullptr;
    }
    auto* effect = new MotionEffect(widget);
    widget->setGraphicsEffect(effect);
    // A widget with no size hint reports -1; the floor of 1 keeps the height cap from going
    // negative.
    const int fullHeight = std::max(1, widget->sizeHint().height());
    auto* animation = new QVariantAnimation(widget);
    animation->setObjectName(QLatin1String(animationName));
    animation->setDuration(move.durationMs);
    animation->setEasingCurve(move.curve);
    animation->setStartValue(entering ? 0.0 : 1.0);
    animation->setEndValue(entering ? 1.0 : 0.0);
    QPointer<QWidget> target = widget;
    // With scale 0.96 and slide 10, progress 0.5 draws the widget at 0.98, 5 pixels low.
    const auto apply = [target, effect, move, fullHeight](qreal progress) {
        if (!target)
            return;
        // The curve may overshoot a little (a spring-like entrance): the
        // opacity stays within 0..1, the scale and slide follow it.
        effect->set(std::clamp(progress, 0.0, 1.0), move.scale + (1 - move.scale) * progress,
                    move.slide * (1 - progress));
        if (move.height)
            target->setMaximumHeight(int(std::round(fullHeight * std::clamp(progress, 0.0, 1.0))));
    };
    apply(entering ? 0.0 : 1.0);
    QObject::connect(animation, &QVariantAnimation::valueChanged, widget,
                     [apply](const QVariant& value) { apply(value.toReal()); });
    // The largest of the fade's colour levels, the scale's pixels at the
    // widget's edge, the slide and the height.
    MotionEnd::endWhenFinal(animation, [target, move, fullHeight] {
        double units = std::max<double>(MotionEnd::opacityLevels, std::abs(move.slide));
        if (target)
            units = std::max<double>(units, std::abs(1 - move.scale) *
                                                std::max(target->width(), target->height()) / 2);
        return move.height ? std::max<double>(units, fullHeight) : units;
    });
    // Removing the effect makes an exited widget opaque again, so `done` has to hide or remove it
    // if it is to stay gone. With the widget as context, nothing runs once it is destroyed.
    QObject::connect(animation, &QVariantAnimation::finished, widget,
                     [target, done = std::move(done)] {
                         if (target) {
                             target->setGraphicsEffect(nullptr);
                             target->setMaximumHeight(QWIDGETSIZE_MAX);
                         }
                         if (done)
                             done();
                     });
    animation->start(QAbstractAnimation::KeepWhenStopped);
    return animation;
}

} // namespace

QVariantAnimation* ChatMotion::enter(QWidget* widget, const Move& move) {
    if (!widget)
        return nullptr;
    return run(widget, move, true, {});
}

QVariantAnimation* ChatMotion::leave(QWidget* widget, const Move& move,
                                     std::function<void()> done) {
    if (!widget) {
        if (done)
            done();
        return nullptr;
    }
    return run(widget, move, false, std::move(done));
}

QVariantAnimation* ChatMotion::running(const QWidget* widget) {
    auto* animation = widget ? widget->findChild<QVariantAnimation*>(QLatin1String(animationName),
                                                                     Qt::FindDirectChildrenOnly)
                             : nullptr;
    // A finished animation stays a child until the next motion deletes it, so finding one does not
    // mean it still runs.
    return animation && animation->state() == QAbstractAnimation::Running ? animation : nullptr;
}
