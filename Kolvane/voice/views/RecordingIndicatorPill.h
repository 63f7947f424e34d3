#pragma once

#include <QColor>
#include <QWidget>

class QToolButton;
class QVariantAnimation;

// A capsule over the window while a push-to-talk recording runs or is
// paused: a pulsing dot (or a pause symbol), the status word, the time and a
// stop button. A click on the capsule emits `tapped()`, the button
// `stopRequested()`.
class RecordingIndicatorPill : public QWidget {
    Q_OBJECT

public:
    enum class State {
        recording,
        paused,
        other
    };
    struct Fields {
        State state = State::recording;
        qint64 elapsedMs = 0;
    };
    struct Display {
        QString status;
        QString time;
        QString accessibleName;
        bool showsDot = false;
        bool showsPause = false;
        bool warnCapsule = false; // PulseWarn, else PulseBad
        bool operator==(const Display&) const = default;
    };
    static Display derive(const Fields& fields);

    explicit RecordingIndicatorPill(Fields fields, QWidget* parent = nullptr);
    void setFields(Fields fields);
    const Fields& fields() const { return m_fields; }
    bool pulseOn() const { return m_pulseOn; }
    QToolButton* stopButton() const { return m_stop; }
    QSize sizeHint() const override;

signals:
    void tapped();
    void stopRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void refresh();

    Fields m_fields;
    QToolButton* m_stop;
    QVariantAnimation* m_pulse;
    bool m_pulseOn = false;
    bool m_shownOnce = false;
    qreal m_dotOpacity = 0.4;
};
