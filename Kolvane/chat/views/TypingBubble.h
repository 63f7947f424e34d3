#pragma once

#include <QWidget>

class QVariantAnimation;

// Three dots beside the avatar that pulse while the assistant has not yet
// produced anything (still under reduce motion).
class TypingBubble : public QWidget {
    Q_OBJECT

public:
    explicit TypingBubble(QWidget* parent = nullptr);
    QSize sizeHint() const override { return {120, 40}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QVariantAnimation* m_pulse;
    qreal m_phase = 0;
};
