/*
 * Keeps the funnel's current step in memory and in a stored record that move together. The
 * constructor restores both, advance looks up the next step and passes it to goTo, and goTo
 * updates the direction, the step and the record before it signals.
 */
#include "onboarding/OnboardingCoordinator.h"

#include "platform/Clock.h"

#include <QLoggingCategory>

namespace {

Q_LOGGING_CATEGORY(lcOnboarding, "com.kolvane.app.Onboarding")

} // namespace

OnboardingCoordinator::OnboardingCoordinator(UserDefaults& defaults, const Clock& clock,
                                             QObject* parent)
    : OnboardingProgress(parent)
    , m_store(defaults, clock)
    , m_clock(clock) {
    const std::optional<OnboardingState> stored = m_store.load();
    if (!stored) {
        // Nothing is written until the first move.
        m_state = OnboardingState::fresh(clock.now());
        return;
    }
    m_state = *stored;
    m_weLivedThisSeen = stored->weLivedThisSeen;
    // The completed flag outranks the stored step, so a finished funnel never reopens midway.
    m_step = stored->completed ? Step::finished : stored->furthestStep;
    qCInfo(lcOnboarding).noquote()
        << QStringLiteral("resumed at step=%1").arg(toString(stored->furthestStep));
}

std::optional<OnboardingCoordinator::Step> OnboardingCoordinator::next(Step step) {
    switch (step) {
    case Step::welcome:
        return Step::demo;
    case Step::demo:
        return Step::weLivedThis;
    case Step::weLivedThis:
        return Step::qualifier;
    case Step::qualifier:
        return Step::signIn;
    // No entry in this table leads here; the rejected step is reached only by name through goTo.
    case Step::qualifierRejected:
        return Step::welcome;
    case Step::signIn:
        return Step::notificationsRationale;
    case Step::notificationsRationale:
        return Step::finished;
    case Step::finished:
        return std::nullopt;
    }
    return std::nullopt;
}

void OnboardingCoordinator::advance() {
    if (const std::optional<Step> target = next(m_step))
        goTo(*target);
}

void OnboardingCoordinator::goTo(Step target) {
    // Must be computed before m_step is overwritten. Staying on the same step counts as forward.
    m_isMovingForward = int(target) >= int(m_step);
    const bool stepChanges = target != m_step;
    m_step = target;
    m_state.furthestStep = target;
    // Saved before the signal, so listeners find the record already up to date.
    m_store.save(m_state);
    if (stepChanges)
        emit stepChanged();
}

void OnboardingCoordinator::markWeLivedThisSeen(bool seen) {
    if (seen == m_weLivedThisSeen)
        return;
    m_weLivedThisSeen = seen;
    m_state.weLivedThisSeen = seen;
    m_store.save(m_state);
    emit weLivedThisSeenChanged();
}

void OnboardingCoordinator::setQualifierResult(std::optional<QualifierResult> result) {
    // Changes memory only: if the app closes before the next save, the answer is lost.
    m_state.qualifierResult = result;
}

void OnboardingCoordinator::setState(const OnboardingState& state) {
    if (state == m_state)
        return;
    m_state = state;
}

void OnboardingCoordinator::resetToWelcome() {
    // Clears the flag directly, because markWeLivedThisSeen would first save the old record.
    if (m_weLivedThisSeen) {
        m_weLivedThisSeen = false;
        emit weLivedThisSeenChanged();
    }
    setState(OnboardingState::fresh(m_clock.now()));
    m_store.save(m_state);
    // Coming from a later step, this sets the direction to backward.
    goTo(Step::welcome);
    qCInfo(lcOnboarding).noquote() << QStringLiteral("reset to welcome");
}

void OnboardingCoordinator::finish() {
    // Set before goTo, so listeners to the step change already see a completed record.
    m_state.completed = true;
    m_store.save(m_state);
    goTo(Step::finished);
    qCInfo(lcOnboarding).noquote() << QStringLiteral("funnel finished");
}
