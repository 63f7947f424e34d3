/*
 * Stands between the onboarding screens and the two coordinators. A move asked for by a screen is
 * passed on to the funnel, and the funnel's step change comes back through funnelMoved(), which
 * either skips the sign-in step or emits stepChanged(). The current step stays in the funnel; what
 * this model remembers itself is the last seen sign-in phase. A sign-in can complete before or
 * after the sign-in step is reached, so funnelMoved() and authChanged() each cover one of the two
 * orders.
 */
#include "onboarding/OnboardingRootModel.h"

#include "auth/AuthCoordinator.h"
#include "onboarding/OnboardingCoordinator.h"
#include "onboarding/OnboardingScreens.h"

OnboardingRootModel::OnboardingRootModel(OnboardingCoordinator* funnel, AuthCoordinator* auth,
                                         const OnboardingScreens& screens, QObject* parent)
    : QObject(parent)
    , m_funnel(funnel)
    , m_auth(auth)
    , m_screens(screens)
    , m_authPhase(auth ? auth->state().phaseName() : QString()) {
    if (funnel)
        connect(funnel, &OnboardingCoordinator::stepChanged, this,
                &OnboardingRootModel::funnelMoved);
    // Queued: a sign-in forgets the stored funnel position right after it
    // announces the signed-in state, and the move to the reminders question
    // must be saved after that, not wiped by it.
    if (auth)
        connect(auth, &AuthCoordinator::stateChanged, this, &OnboardingRootModel::authChanged,
                Qt::QueuedConnection);
}

OnboardingRootModel::~OnboardingRootModel() = default;

OnboardingStep OnboardingRootModel::step() const {
    return m_funnel ? m_funnel->step() : OnboardingStep::finished;
}

bool OnboardingRootModel::isMovingForward() const {
    return !m_funnel || m_funnel->isMovingForward();
}

bool OnboardingRootModel::weLivedThisSeen() const {
    return m_funnel && m_funnel->weLivedThisSeen();
}

bool OnboardingRootModel::isSignedIn() const {
    return m_auth && m_auth->state().is(AuthState::Case::signedIn);
}

void OnboardingRootModel::advance() {
    if (m_funnel)
        m_funnel->advance();
}

void OnboardingRootModel::goTo(OnboardingStep step) {
    if (m_funnel)
        m_funnel->goTo(step);
}

void OnboardingRootModel::markWeLivedThisSeen() {
    if (m_funnel)
        m_funnel->markWeLivedThisSeen(true);
}

void OnboardingRootModel::rejectQualifier() {
    if (!m_funnel)
        return;
    // The answer is set before the move, so it is already in place when the funnel reports the new
    // step.
    m_funnel->setQualifierResult(QualifierResult::rejected);
    m_funnel->goTo(OnboardingStep::qualifierRejected);
}

void OnboardingRootModel::resetToWelcome() {
    if (m_funnel)
        m_funnel->resetToWelcome();
}

void OnboardingRootModel::finish() {
    if (m_funnel)
        m_funnel->finish();
}

void OnboardingRootModel::shown() {
    if (step() == OnboardingStep::finished)
        resetToWelcome();
}

std::unique_ptr<DemoModel> OnboardingRootModel::makeDemo(DemoModel::Actions actions) const {
    return m_screens.makeDemo(std::move(actions));
}

std::unique_ptr<NotificationsRationaleModel>
OnboardingRootModel::makeNotificationsRationale(std::function<void()> onContinue) const {
    return m_screens.makeNotificationsRationale(std::move(onContinue));
}

void OnboardingRootModel::funnelMoved() {
    // A user who is signed in already (a sign-in link opened on an earlier
    // step) has nothing to do on the sign-in step.
    if (step() == OnboardingStep::signIn && isSignedIn()) {
        // Returns without emitting, so the screens are not told to show sign-in; the funnel's
        // signal for the following move comes back through here and is passed on.
        advance();
        return;
    }
    emit stepChanged();
}

void OnboardingRootModel::authChanged() {
    if (!m_auth)
        return;
    // The call is queued, so this reads the state as it is now, not as it was at the signal. If
    // two changes are waiting, the first call already sees the latest phase and the second finds
    // it unchanged and returns.
    const QString phase = m_auth->state().phaseName();
    if (phase == m_authPhase)
        return;
    m_authPhase = phase;
    if (isSignedIn() && step() == OnboardingStep::signIn)
        advance();
}
