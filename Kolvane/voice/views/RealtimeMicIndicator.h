#pragma once

#include <QWidget>

class QVariantAnimation;

// A capsule button over the window while realtime dictation runs and the
// chat is closed: "Listening" with a ring that pulses outward, or
// "Finishing" while the final text is awaited. A press emits `tapped()`.
class RealtimeMicIndicator : public QWidget {
    Q_OBJECT

public:
    enum class Phase {
        idle,
        listening,
        finalizing
    };
    struct Fields {
        Phase phase = Phase::listening;
    };
    struct Display {
        QString text;
        bool ringVisible = false;
        bool operator==(const Display&) const = default;
    };
    static Display derive(const Fields& fields);
    static QString accessibleLabel();

    explicit RealtimeMicIndicator(Fields fields, QWidget* parent = nullptr);
    void setFields(Fields fields);
    bool pulse() const { return m_pulse; }
    QSize sizeHint() const override;

signals:
    void tapped();

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void press();

    Fields m_fields;
    bool m_pulse = false;
    qreal m_ring = 0; // 0...1 through one pulse
    QVariantAnimation* m_animation;
};
