#pragma once

#include <QGraphicsEffect>

class QWidget;

// Draws its widget scaled about the centre and faded; the day's cards use it
// to enter and leave.
class ScaleFadeEffect : public QGraphicsEffect {
    Q_OBJECT
    Q_PROPERTY(qreal progress READ progress WRITE setProgress)

public:
    ScaleFadeEffect(qreal fromScale, QObject* parent = nullptr);
    // 0 is fully faded at `fromScale`, 1 is the widget as it is.
    qreal progress() const { return m_progress; }
    void setProgress(qreal progress);

protected:
    void draw(QPainter* painter) override;

private:
    qreal m_fromScale;
    qreal m_progress = 1;
};

// The card transition of the day screen: scaled from 0.96 about the centre
// together with a fade. Both ends are skipped when motion is reduced or the
// card is not on screen.
namespace CardTransition {

constexpr qreal fromScale = 0.96;
constexpr int durationMs = 250;

// Plays the entrance on `card`, which is already in its layout.
void enter(QWidget* card);
// Plays the exit over a picture of `card` at its place, so the card itself can
// be removed at once. Call before removing it.
void leave(QWidget* card);

// Shows or hides `widget` with a fade of `ms` milliseconds that also rises
// from `rise` points lower; a widget already going that way is left alone.
// Without motion, or off screen, it simply shows or hides.
void fadeVisible(QWidget* widget, bool visible, int ms = 250, int rise = 0);

} // namespace CardTransition
