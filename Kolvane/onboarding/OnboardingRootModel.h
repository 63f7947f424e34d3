#pragma once

#include "onboarding/DemoModel.h"
#include "onboarding/NotificationsRationaleModel.h"
#include "onboarding/OnboardingState.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class AuthCoordinator;
class OnboardingCoordinator;
class OnboardingScreens;

// The funnel's host: the step to show and the moves its screens ask for. It
// moves on from the sign-in step once the user is signed in, and builds the
// models of the screens that have one.
class OnboardingRootModel : public QObject {
    Q_OBJECT

public:
    OnboardingRootModel(OnboardingCoordinator* funnel, AuthCoordinator* auth,
                        const OnboardingScreens& screens, QObject* parent = nullptr);
    ~OnboardingRootModel() override;

    OnboardingStep step() const;
    // The direction of the last move: the new screen slides in from there.
    bool isMovingForward() const;
    bool weLivedThisSeen() const;

    void advance();
    void goTo(OnboardingStep step);
    void markWeLivedThisSeen();
    // "Not for me" on the qualifier.
    void rejectQualifier();
    void resetToWelcome();
    void finish();
    // The root came on screen: at `finished` (after a sign-out) the funnel
    // starts over.
    void shown();

    std::unique_ptr<DemoModel> makeDemo(DemoModel::Actions actions) const;
    std::unique_ptr<NotificationsRationaleModel>
    makeNotificationsRationale(std::function<void()> onContinue) const;

signals:
    // The step to show changed.
    void stepChanged();

private:
    bool isSignedIn() const;
    void funnelMoved();
    void authChanged();

    QPointer<OnboardingCoordinator> m_funnel;
    QPointer<AuthCoordinator> m_auth;
    const OnboardingScreens& m_screens;
    QString m_authPhase;
};
