#pragma once

#include "onboarding/OnboardingState.h"

#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <functional>

class OnboardingCoordinator;
class OnboardingScreens;
class QVariantAnimation;

// Hosts the onboarding funnel: the screen of the coordinator's step, a new
// one on every step, sliding in from the side the move went to and fading
// in over the old one. It binds each screen's actions to the coordinator for
// that step only (a second tap, or a second event of a screen already being
// left, moves nothing), moves on from the sign-in step once the user is
// signed in, and starts the funnel over when it is shown again at
// `finished` (after a sign-out).
class OnboardingRootView : public QWidget {
    Q_OBJECT

public:
    using SignInFactory = std::function<QWidget*(QWidget* parent)>;

    static constexpr int transitionMs = 400;

    OnboardingRootView(OnboardingScreens& screens, SignInFactory makeSignIn,
                       QWidget* parent = nullptr);
    ~OnboardingRootView() override;

    // The screen of the current step (an empty background at `finished`).
    QWidget* currentScreen() const { return m_screen; }
    OnboardingStep screenStep() const { return m_screenStep; }
    bool isAnimating() const;
    // Ends a running transition at its end (tests, snapshots).
    void settle();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void stepChanged();
    void authChanged();
    void showStep(bool animated);
    QWidget* makeScreen(OnboardingStep step);
    // Runs `action` only while the funnel still stands on `step`.
    std::function<void()> forStep(OnboardingStep step, std::function<void()> action);

    OnboardingScreens& m_screens;
    OnboardingCoordinator& m_coordinator;
    SignInFactory m_makeSignIn;
    QPointer<QWidget> m_screen;
    OnboardingStep m_screenStep = OnboardingStep::finished;
    bool m_hasScreen = false;
    QString m_authPhase;
    class TransitionLayer* m_layer = nullptr;
    QVariantAnimation* m_animation = nullptr;
};
