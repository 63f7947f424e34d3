/*
 * Decides which content the window shows, from the auth state and the onboarding step. Both signal
 * into update(), which compares against cached values to tell a real change from a repeat. Scene
 * phases and incoming URLs take their own paths: the first may move the viewed day, the second
 * goes to the magic-link check or to the browser sign-in.
 */
#include "app/ContentModel.h"

#include "app/IncomingLink.h"
#include "app/state/AppStore.h"
#include "app/state/OnboardingProgress.h"
#include "auth/AuthCoordinator.h"
#include "platform/Clock.h"
#include "platform/WebAuthenticationSession.h"

ContentModel::ContentModel(AuthCoordinator* auth, AppStore* app, OnboardingProgress* onboarding,
                           const Clock* clock, QUrl webOrigin, QObject* parent)
    : QObject(parent)
    , m_auth(auth)
    , m_app(app)
    , m_onboarding(onboarding)
    , m_clock(clock)
    , m_webOrigin(std::move(webOrigin)) {
    // The caches are filled before connecting, so a session already signed in here does not look
    // like a new sign-in to update().
    m_authPhase = auth->state().phaseName();
    m_content = route(auth->state(), onboarding->stepName());
    m_phaseKey = phaseKey();
    m_lastActiveDay = AppStore::localDateString(clock->now());
    connect(auth, &AuthCoordinator::stateChanged, this, &ContentModel::update);
    connect(onboarding, &OnboardingProgress::stepChanged, this, &ContentModel::update);
}

AuthCoordinator* ContentModel::auth() const {
    return m_auth;
}

AppStore* ContentModel::app() const {
    return m_app;
}

// Being signed in is not enough for the shell: with any step other than "finished" the result is
// onboarding.
ContentModel::Content ContentModel::route(const AuthState& state, const QString& onboardingStep) {
    if (state.is(AuthState::Case::signedIn) && onboardingStep == QLatin1String("finished"))
        return Content::shell;
    if (state.is(AuthState::Case::bootstrapping))
        return Content::splash;
    return Content::onboarding;
}

QString ContentModel::contentName(Content content) {
    switch (content) {
    case Content::splash:
        return QStringLiteral("splash");
    case Content::onboarding:
        return QStringLiteral("onboarding");
    case Content::shell:
        return QStringLiteral("shell");
    }
    return {};
}

QString ContentModel::phaseKey() const {
    // Once either object is gone the last key is kept, so teardown does not look like a change.
    if (!m_auth || !m_onboarding)
        return m_phaseKey;
    return m_auth->state().phaseName() + QLatin1Char('-') + m_onboarding->stepName();
}

void ContentModel::update() {
    if (!m_auth || !m_onboarding)
        return;
    const QString phase = m_auth->state().phaseName();
    // Onboarding steps also arrive here, and they must not close the user's sheets.
    if (phase != m_authPhase) {
        m_authPhase = phase;
        // A new sign-in starts without the sheets of the last session.
        if (phase == QLatin1String("signedIn") && m_app) {
            m_app->setAccountSheetOpen(false);
            m_app->setDrawerOpen(false);
        }
    }
    const Content content = route(m_auth->state(), m_onboarding->stepName());
    m_phaseKey = phaseKey();
    // Two steps can share one content, so the key may change without a signal. Content and key are
    // both stored before emitting, so slots read the new values.
    if (content != m_content) {
        m_content = content;
        emit contentChanged(content);
    }
}

void ContentModel::handleScenePhaseChange(ApplicationState phase) {
    if (phase == m_phase)
        return;
    const ApplicationState previous = std::exchange(m_phase, phase);
    const QString today = AppStore::localDateString(m_clock->now());
    if (phase == ApplicationState::active) {
        // Last active on Monday and back on Tuesday moves the view to Tuesday. If the app stayed
        // active past midnight and was left on Tuesday, the stored day is already Tuesday, and
        // coming back that day keeps the view.
        if (today != m_lastActiveDay && m_app)
            m_app->setCurrentDate(today);
        m_lastActiveDay = today;
    } else if (previous == ApplicationState::active) {
        // The app was active until now: that is the day it was last active.
        m_lastActiveDay = today;
    }
    emit scenePhaseChanged(phase);
}

bool ContentModel::handleIncomingURL(const QUrl& url) {
    const std::optional<QString> token = IncomingLink::magicLinkToken(url, m_webOrigin);
    // Without a token the result tells whether the browser sign-in took the URL.
    if (!token)
        return m_webSession && m_webSession->deliverCallback(url);
    if (!m_auth)
        return false;
    // True means that verification was requested, not that it succeeded.
    m_auth->verifyMagicLink(*token);
    return true;
}
