#pragma once

#include <QObject>
#include <QPointF>
#include <QTimer>

#include <functional>

class QWidget;

// Recognises a press held on a widget: a mouse press (a touch arrives as one)
// that stays down for the gesture's duration without moving more than
// `maximumMovement` points. Releasing earlier or moving further cancels it.
class LongPressGesture : public QObject {
    Q_OBJECT

public:
    static constexpr qreal maximumMovement = 10;

    LongPressGesture(QWidget* target, int durationMs, std::function<void()> onRecognized);

    int durationMs() const { return m_timer.interval(); }

    // A press is down and may still complete.
    bool isPending() const { return m_timer.isActive(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void begin(const QPointF& position);
    void move(const QPointF& position);
    void cancel();

    std::function<void()> m_onRecognized;
    QTimer m_timer;
    QPointF m_origin;
};
