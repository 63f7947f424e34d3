/*
 * Builds a row of avatar and three dots, then animates the dots from the first show event on. Each
 * dot has its own animation, which writes the dot's opacity and asks for a repaint. The animations
 * share one duration and differ only in their start delay, which makes the wave.
 */
#include "chat/tools/views/TypingBubble.h"

#include "chat/tools/views/AssistantPillRow.h"
#include "ui/Appearance.h"
#include "ui/BoltAvatar.h"
#include "ui/PulsePalette.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QTimer>
#include <QVariantAnimation>

namespace {

class TypingDot : public QWidget {
public:
    explicit TypingDot(QWidget* parent)
        : QWidget(parent) {
        setFixedSize(6, 6);
    }
    // Matches the animation's start value, so a dot does not jump when its first run begins.
    qreal opacity = 0.4;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setOpacity(opacity);
        painter.setPen(Qt::NoPen);
        painter.setBrush(ThemedColor(PulseColor::PulseInkMute).resolve());
        painter.drawEllipse(rect());
    }
};

} // namespace

TypingBubble::TypingBubble(QWidget* parent)
    : QWidget(parent) {
    setAccessibleName(tr("Typing\u2026"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(makeAssistantRowAvatar(this), 0, Qt::AlignTop);
    auto* dots = new QWidget(this);
    auto* dotRow = new QHBoxLayout(dots);
    dotRow->setContentsMargins(0, 8, 0, 8);
    dotRow->setSpacing(4);
    for (int i = 0; i < 3; ++i) {
        auto* dot = new TypingDot(dots);
        dotRow->addWidget(dot, 0, Qt::AlignVCenter);
        m_dots.append(dot);
    }
    row->addWidget(dots, 0, Qt::AlignTop);
    row->addStretch(1);
    Appearance::current().followColorScheme(this);
}

// The cast holds because the constructor puts nothing but TypingDot objects in the list; index
// must be 0 to 2.
qreal TypingBubble::dotOpacity(int index) const {
    return static_cast<TypingDot*>(m_dots.at(index))->opacity;
}

void TypingBubble::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Show events come again after each hide, so the flag keeps a second set of animations from
    // being added.
    if (m_on)
        return;
    m_on = true;
    // With reduced motion the dots stay at 0.4. The flag is already set by now, so a later show
    // does not start them either.
    if (Appearance::current().reduceMotion())
        return;
    for (int i = 0; i < m_dots.size(); ++i) {
        auto* dot = static_cast<TypingDot*>(m_dots.at(i));
        auto* animation = new QVariantAnimation(this);
        animation->setStartValue(0.4);
        animation->setEndValue(1.0);
        animation->setDuration(700);
        animation->setEasingCurve(QEasingCurve::InOutQuad);
        connect(animation, &QVariantAnimation::valueChanged, dot, [dot](const QVariant& value) {
            dot->opacity = value.toReal();
            dot->update();
        });
        // Ping-pong: run forward, then backward, for ever.
        connect(animation, &QVariantAnimation::finished, animation, [animation] {
            // A backward run starts at the end value, so the opacity goes from 0.4 to 1.0 and back
            // without a jump, 1400 ms for the round trip.
            animation->setDirection(animation->direction() == QAbstractAnimation::Forward
                                        ? QAbstractAnimation::Backward
                                        : QAbstractAnimation::Forward);
            animation->start();
        });
        m_animations.append(animation);
        // The dots start at 0, 200 and 400 ms. The animation is the timer's context, so a bubble
        // deleted before then cancels the pending start.
        QTimer::singleShot(i * 200, animation, [animation] { animation->start(); });
    }
}
