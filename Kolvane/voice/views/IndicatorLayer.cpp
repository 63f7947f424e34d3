#include "voice/views/IndicatorLayer.h"

#include "ui/Appearance.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QPropertyAnimation>
#include <QRegion>

IndicatorLayer::IndicatorLayer(QWidget* control, Placement placement, QWidget* parent)
    : QWidget(parent)
    , m_control(control)
    , m_placement(placement) {
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_TranslucentBackground);
    m_control->setParent(this);
    m_control->installEventFilter(this);
    hide();
}

void IndicatorLayer::setShown(bool shown) {
    const bool appearing = shown && !isVisible();
    setVisible(shown);
    if (!shown)
        return;
    place();
    raise();
    if (!appearing || Appearance::current().reduceMotion())
        return;
    // It fades in; the effect goes once it is fully there, so that the
    // control draws crisply afterwards.
    auto* effect = new QGraphicsOpacityEffect(m_control);
    effect->setOpacity(0);
    m_control->setGraphicsEffect(effect);
    auto* fade = new QPropertyAnimation(effect, "opacity", effect);
    fade->setDuration(250);
    fade->setEasingCurve(QEasingCurve::OutCubic);
    fade->setStartValue(0.0);
    fade->setEndValue(1.0);
    // Queued: the effect owns the animation that is finishing.
    connect(
        fade, &QPropertyAnimation::finished, m_control,
        [control = m_control, effect] {
            if (control->graphicsEffect() == effect)
                control->setGraphicsEffect(nullptr);
        },
        Qt::QueuedConnection);
    fade->start();
}

void IndicatorLayer::place() {
    // A hidden layer is placed as it shows: measuring its control before
    // then would set up its fonts for nothing.
    if (isHidden())
        return;
    const QSize size = m_control->sizeHint();
    // A control's contents margins are room for what it draws around itself
    // (a ring, a shadow): the distances are measured to what lies inside.
    const QMargins room = m_control->contentsMargins();
    QPoint at;
    switch (m_placement) {
    case Placement::topCenter:
        at = {(width() - size.width()) / 2, 4 - room.top()};
        break;
    case Placement::bottomLeading:
        at = {16 - room.left(), height() - 24 - size.height() + room.bottom()};
        break;
    }
    m_control->setGeometry(QRect(at, size));
    // Input outside the control goes to what lies below.
    setMask(QRegion(m_control->geometry()));
}

void IndicatorLayer::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place();
}

bool IndicatorLayer::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_control && event->type() == QEvent::LayoutRequest)
        place();
    return QWidget::eventFilter(watched, event);
}
