#pragma once

#include "onboarding/OnboardingRootModel.h"

#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class QVariantAnimation;

// Hosts the onboarding funnel: the screen of the model's step, a new one on
// every step, sliding in from the side the move went to and fading in over
// the old one. It binds each screen's actions to the model for that step
// only (a second tap, or a second event of a screen already being left,
// moves nothing), and tells the model when it is shown again.
class OnboardingRootView : public QWidget {
    Q_OBJECT

public:
    using SignInFactory = std::function<QWidget*(QWidget* parent)>;

    static constexpr int transitionMs = 400;

    OnboardingRootView(std::unique_ptr<OnboardingRootModel> model, SignInFactory makeSignIn,
                       QWidget* parent = nullptr);
    ~OnboardingRootView() override;

    // The screen of the current step (an empty background at `finished`).
    QWidget* currentScreen() const { return m_screen; }
    bool isAnimating() const;
    // Ends a running transition at its end (tests, snapshots).
    void settle();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void showStep(bool animated);
    QWidget* makeScreen(OnboardingStep step);
    // Runs `action` only while the funnel still stands on `step`.
    std::function<void()> forStep(OnboardingStep step, std::function<void()> action);

    std::unique_ptr<OnboardingRootModel> m_model;
    SignInFactory m_makeSignIn;
    QPointer<QWidget> m_screen;
    OnboardingStep m_screenStep = OnboardingStep::finished;
    bool m_hasScreen = false;
    class TransitionLayer* m_layer = nullptr;
    QVariantAnimation* m_animation = nullptr;
};
