/*
 * Animates widgets by putting a graphics effect on them for the length of the motion and driving
 * it from a QVariantAnimation. enter() works on the card itself and leave() on a picture of it,
 * both through run(). fadeVisible() has its own animation and keeps its state on the widget, as a
 * named child and two dynamic properties, so that a later call can find the motion and reverse it.
 * An animation is a child of the widget it moves and so dies with it. At the end the effect is
 * removed or the picture deleted.
 */
#include "day/views/CardTransition.h"

#include "ui/Appearance.h"
#include "ui/MotionEnd.h"

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

#include <algorithm>
#include <functional>

ScaleFadeEffect::ScaleFadeEffect(qreal fromScale, QObject* parent)
    : QGraphicsEffect(parent)
    , m_fromScale(fromScale) {}

void ScaleFadeEffect::setProgress(qreal progress) {
    m_progress = progress;
    update();
}

void ScaleFadeEffect::draw(QPainter* painter) {
    QPoint offset;
    const QPixmap pixmap = sourcePixmap(Qt::DeviceCoordinates, &offset);
    if (pixmap.isNull())
        return;
    // Halfway from 0.96 this gives 0.98, drawn at half opacity. While the scale stays at 1 or
    // below, the drawing remains within the widget's own bounds, so the effect needs no larger
    // bounding rectangle.
    const qreal scale = m_fromScale + (1 - m_fromScale) * m_progress;
    const QRectF area(offset, pixmap.deviceIndependentSize());
    painter->save();
    // The pixmap was fetched in device coordinates, so the painter's transform has to be cleared
    // or it would be applied a second time.
    painter->setWorldTransform(QTransform());
    painter->setOpacity(painter->opacity() * m_progress);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->translate(area.center());
    painter->scale(scale, scale);
    painter->translate(-area.center());
    painter->drawPixmap(offset, pixmap);
    painter->restore();
}

namespace CardTransition {

namespace {

bool animates(const QWidget* card) {
    return card && card->isVisible() && !Appearance::current().reduceMotion();
}

// Runs progress from `from` to `to` on the effect; `finished` runs at the end.
void run(QWidget* target, ScaleFadeEffect* effect, qreal from, qreal to,
         std::function<void()> finished) {
    auto* animation = new QVariantAnimation(target);
    animation->setStartValue(from);
    animation->setEndValue(to);
    animation->setDuration(durationMs);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    const QPointer<ScaleFadeEffect> guard(effect);
    QObject::connect(animation, &QVariantAnimation::valueChanged, effect,
                     [guard](const QVariant& value) {
                         if (guard)
                             guard->setProgress(value.toReal());
                     });
    // The fade's colour levels, or the scale's pixels at the card's edge.
    const QPointer<QWidget> card(target);
    MotionEnd::endWhenFinal(animation, [card] {
        // How far the card's edge travels: 0.04 * 400 / 2 = 8 for a card 400 wide and no taller. A
        // card that is gone counts as 0.
        const qreal edge = card ? (1 - fromScale) * std::max(card->width(), card->height()) / 2 : 0;
        return std::max<double>(MotionEnd::opacityLevels, edge);
    });
    QObject::connect(animation, &QVariantAnimation::finished, target, std::move(finished));
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

} // namespace

void enter(QWidget* card) {
    // A card added while its column is hidden simply appears with it.
    if (!card || !card->parentWidget() || !card->parentWidget()->isVisible() ||
        Appearance::current().reduceMotion())
        return;
    auto* effect = new ScaleFadeEffect(fromScale, card);
    // A new effect stands at 1, so it is set to 0 before it is installed; otherwise the card could
    // flash up in full before the animation's first step.
    effect->setProgress(0);
    card->setGraphicsEffect(effect);
    const QPointer<QWidget> guard(card);
    run(card, effect, 0.0, 1.0, [guard, effect] {
        // Drop the effect so the card paints directly again.
        if (guard && guard->graphicsEffect() == effect)
            guard->setGraphicsEffect(nullptr);
    });
}

void leave(QWidget* card) {
    if (!animates(card) || !card->parentWidget())
        return;
    QWidget* host = card->parentWidget();
    auto* ghost = new QLabel(host);
    ghost->setObjectName(QStringLiteral("LeavingCard"));
    ghost->setAttribute(Qt::WA_TransparentForMouseEvents);
    ghost->setPixmap(card->grab());
    ghost->setGeometry(card->geometry());
    auto* effect = new ScaleFadeEffect(fromScale, ghost);
    ghost->setGraphicsEffect(effect);
    ghost->show();
    ghost->raise();
    run(ghost, effect, 1.0, 0.0, [ghost] { ghost->deleteLater(); });
}

void fadeVisible(QWidget* widget, bool visible, int ms, int rise) {
    static const char* const targetKey = "fadeVisibleTarget";
    const QString motionName = QStringLiteral("fadeVisibleMotion");
    auto* running = widget->findChild<QVariantAnimation*>(motionName, Qt::FindDirectChildrenOnly);
    // A widget that is fading out is still shown, so during a motion the hidden flag does not tell
    // where it is heading; the stored target does.
    if (running && widget->property(targetKey).toBool() == visible)
        return;
    // isHidden() is the widget's own flag: one that is set to show inside a hidden parent already
    // counts as shown.
    if (!running && widget->isHidden() == !visible)
        return;
    static const char* const baseKey = "fadeVisibleBase";
    if (running) {
        // Interrupted half way: back to the resting margins first.
        delete running;
        // Deleting the animation does not run its finished handler, so the margins are put back
        // here. This has to come before they are read as the new base below, or a half-shifted
        // position would become the resting one.
        widget->setContentsMargins(widget->property(baseKey).value<QMargins>());
    }
    widget->setGraphicsEffect(nullptr);
    if (!widget->parentWidget() || !widget->parentWidget()->isVisible() ||
        Appearance::current().reduceMotion()) {
        widget->setVisible(visible);
        return;
    }
    auto* fade = new QGraphicsOpacityEffect(widget);
    fade->setOpacity(visible ? 0 : 1);
    widget->setGraphicsEffect(fade);
    widget->setProperty(targetKey, visible);
    // Comes after the effect is in place, so a widget fading in starts out invisible. One fading
    // out stays shown until the finished handler hides it.
    widget->show();
    auto* motion = new QVariantAnimation(widget);
    motion->setObjectName(motionName);
    motion->setStartValue(visible ? 0.0 : 1.0);
    motion->setEndValue(visible ? 1.0 : 0.0);
    motion->setDuration(ms);
    motion->setEasingCurve(visible ? QEasingCurve::OutCubic : QEasingCurve::InCubic);
    const QMargins base = widget->contentsMargins();
    widget->setProperty(baseKey, QVariant::fromValue(base));
    QObject::connect(motion, &QVariantAnimation::valueChanged, fade,
                     [widget, fade, base, rise](const QVariant& value) {
                         const qreal shown = value.toReal();
                         fade->setOpacity(shown);
                         if (rise > 0) {
                             // With a rise of 8 and shown at 0.5, the top margin grows by 4 and
                             // the bottom one shrinks by 4: the content moves down while the
                             // height left for it stays the same.
                             const int lower = qRound(rise * (1 - shown));
                             widget->setContentsMargins(base.left(), base.top() + lower,
                                                        base.right(), base.bottom() - lower);
                         }
                     });
    MotionEnd::endWhenFinal(motion,
                            [rise] { return std::max<double>(MotionEnd::opacityLevels, rise); });
    QObject::connect(motion, &QVariantAnimation::finished, widget, [widget, visible, base] {
        widget->setContentsMargins(base);
        widget->setGraphicsEffect(nullptr);
        widget->setVisible(visible);
    });
    motion->start(QAbstractAnimation::DeleteWhenStopped);
}

} // namespace CardTransition
