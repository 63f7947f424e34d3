#pragma once

#include "auth/AuthState.h"
#include "platform/AppStateProvider.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

class AppStore;
class AuthCoordinator;
class Clock;
class OnboardingProgress;
class WebAuthenticationSession;

// The root of the window: chooses between the splash, the onboarding and
// sign-in screens and the chat shell from the sign-in phase and the
// onboarding step, and answers scene-phase changes, sign-ins and incoming
// links. GUI thread only.
class ContentModel : public QObject {
    Q_OBJECT

public:
    enum class Content {
        splash,     // the stored session is being read
        onboarding, // the onboarding and sign-in screens
        shell       // signed in with onboarding finished
    };

    // `webOrigin` is the origin whose https magic links the app accepts.
    ContentModel(AuthCoordinator* auth, AppStore* app, OnboardingProgress* onboarding,
                 const Clock* clock, QUrl webOrigin, QObject* parent = nullptr);

    static Content route(const AuthState& state, const QString& onboardingStep);
    static QString contentName(Content content);

    AuthCoordinator* auth() const;
    AppStore* app() const;
    Content content() const { return m_content; }
    // The auth phase name, "-", the onboarding step: changes of it animate
    // the switch of content.
    QString phaseKey() const;

    // The scene phase changed (never called for the initial one). Becoming
    // active moves the viewed day to today only when the calendar date
    // changed since the app was last active, so that clicking back into the
    // window keeps a past day the user is reading.
    void handleScenePhaseChange(ApplicationState phase);

    // Starts the magic-link verification for an accepted link; gives whether
    // it did. A link that arrives while a user is signed in is ignored by
    // the coordinator.
    bool handleIncomingURL(const QUrl& url);
    // Where a link that is no sign-in link goes: the pending browser sign-in,
    // which takes it only while it waits.
    void setWebAuthenticationSession(WebAuthenticationSession* session) { m_webSession = session; }

signals:
    void contentChanged(ContentModel::Content content);
    // The scene phase changed, after the root's own reaction.
    void scenePhaseChanged(ApplicationState phase);

private:
    void update();

    QPointer<AuthCoordinator> m_auth;
    QPointer<AppStore> m_app;
    QPointer<OnboardingProgress> m_onboarding;
    const Clock* m_clock;
    QUrl m_webOrigin;
    WebAuthenticationSession* m_webSession = nullptr;
    Content m_content = Content::splash;
    QString m_authPhase;
    QString m_phaseKey;
    QString m_lastActiveDay;
    ApplicationState m_phase = ApplicationState::active;
};
