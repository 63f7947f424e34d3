/*
 * Watches a widget's mouse events through an event filter, with one single-shot timer as the
 * gesture's state: while it runs, a press is pending. A left press starts it, and the callback
 * runs only if nothing stops it before it times out.
 */
#include "ui/LongPressGesture.h"

#include <QMouseEvent>
#include <QWidget>

#include <cmath>

LongPressGesture::LongPressGesture(QWidget* target, int durationMs,
                                   std::function<void()> onRecognized)
    : QObject(target)
    , m_onRecognized(std::move(onRecognized)) {
    m_timer.setSingleShot(true);
    m_timer.setInterval(durationMs);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        if (m_onRecognized)
            m_onRecognized();
    });
    target->installEventFilter(this);
}

void LongPressGesture::begin(const QPointF& position) {
    m_origin = position;
    m_timer.start();
}

void LongPressGesture::move(const QPointF& position) {
    if (!m_timer.isActive())
        return;
    // Measured from where the press began, so slow drift adds up: an offset of (6, 8) is exactly
    // 10 and stays pending, (8, 8) is about 11.3 and cancels.
    const QPointF delta = position - m_origin;
    if (std::hypot(delta.x(), delta.y()) > maximumMovement)
        cancel();
}

void LongPressGesture::cancel() {
    m_timer.stop();
}

bool LongPressGesture::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton)
            begin(mouse->globalPosition());
        break;
    }
    case QEvent::MouseMove:
        move(static_cast<QMouseEvent*>(event)->globalPosition());
        break;
    case QEvent::MouseButtonRelease:
        cancel();
        break;
    // A widget hidden mid-press may never get the release, and the timer would still fire.
    case QEvent::Hide:
        cancel();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
