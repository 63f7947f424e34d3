#pragma once

#include "app/state/OnboardingProgress.h"
#include "onboarding/OnboardingState.h"

// The funnel's state machine: the current step, the moves by the fixed
// advance table or to a named step, the direction of the last move (screens
// slide in from the matching side), the story screen's seen flag, and a save
// of the stored record after every move. One per window. GUI thread only.
class OnboardingCoordinator : public OnboardingProgress {
    Q_OBJECT

public:
    using Step = OnboardingStep;

    // Reads the stored record once: resumes at its step, or at `finished`
    // once the funnel was completed; starts at the welcome without one.
    OnboardingCoordinator(UserDefaults& defaults, const Clock& clock, QObject* parent = nullptr);

    // The step that `advance` moves to from `step`; nothing from `finished`.
    static std::optional<Step> next(Step step);

    Step step() const { return m_step; }
    bool weLivedThisSeen() const { return m_weLivedThisSeen; }
    bool isMovingForward() const { return m_isMovingForward; }
    const OnboardingState& state() const { return m_state; }

    QString stepName() const override { return toString(m_step); }

    // Moves on by the advance table; nothing at `finished`.
    void advance();
    // Moves to `target` and saves, also when it is the current step.
    void goTo(Step target);
    void markWeLivedThisSeen(bool seen);
    // Records the qualifier's answer (saved with the next move).
    void setQualifierResult(std::optional<QualifierResult> result);
    // Forgets the progress and starts again at the welcome with a new record.
    void resetToWelcome();
    // Marks the funnel completed and moves to `finished`.
    void finish();

signals:
    void weLivedThisSeenChanged();

private:
    void setState(const OnboardingState& state);

    OnboardingStateStore m_store;
    const Clock& m_clock;
    Step m_step = Step::welcome;
    bool m_weLivedThisSeen = false;
    bool m_isMovingForward = true;
    OnboardingState m_state;
};
