#pragma once

#include <QAbstractButton>
#include <QPointer>

class QSequentialAnimationGroup;

// The funnel screens' call to action: a full-width 52-point accent bar with a
// heavy white title and a soft accent glow. A tap gives a medium impact
// haptic before the click. Pre-highlighted, it pulses three times each time
// it comes on screen (not with reduce motion).
class OnboardingPrimaryButton : public QAbstractButton {
    Q_OBJECT
    Q_PROPERTY(qreal pulseScale READ pulseScale WRITE setPulseScale)
    Q_PROPERTY(qreal pulseShadowOpacity READ pulseShadowOpacity WRITE setPulseShadowOpacity)

public:
    static constexpr int barHeight = 52;
    static constexpr qreal cornerRadius = 14;
    static constexpr qreal restScale = 1.0;
    static constexpr qreal restGlow = 0.25;
    static constexpr qreal pulseScaleTo = 1.04;
    static constexpr qreal pulseGlowTo = 0.55;
    static constexpr int halfCycleMs = 450;
    static constexpr int cycles = 3;

    OnboardingPrimaryButton(const QString& title, bool preHighlight, QWidget* parent = nullptr);

    bool preHighlight() const { return m_preHighlight; }
    qreal pulseScale() const { return m_pulseScale; }
    qreal pulseShadowOpacity() const { return m_pulseShadowOpacity; }
    bool isPulsing() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void setPulseScale(qreal scale);
    void setPulseShadowOpacity(qreal opacity);
    void applyGlow();
    void startPulse();
    void stopPulse();

    bool m_preHighlight;
    qreal m_pulseScale = restScale;
    qreal m_pulseShadowOpacity = restGlow;
    QPointer<QSequentialAnimationGroup> m_pulse;
};
