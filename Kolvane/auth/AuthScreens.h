#pragma once

#include "auth/EmailSignInModel.h"

#include <QString>

#include <memory>

class AuthCoordinator;
class Clock;
class MagicLinkSentModel;
class ReviewPasswordSignInModel;
class SignInModel;

// The sign-in screens' factory: filled by the composition root with the
// coordinator and the clock, it builds the models of the screens the sign-in
// flow pushes, so that those views never see the services themselves.
class AuthScreens {
public:
    AuthScreens(AuthCoordinator* auth, const Clock* clock);

    // The signed-out entry screen.
    std::unique_ptr<SignInModel> signIn() const;
    // The code screen for a link sent to `email`.
    std::unique_ptr<MagicLinkSentModel> magicLinkSent(QString email) const;
    // The e-mail screen; `setRoute` moves the flow on once the link is sent.
    std::unique_ptr<EmailSignInModel> emailSignIn(EmailSignInModel::RouteSetter setRoute) const;
    // The hidden password sign-in sheet.
    std::unique_ptr<ReviewPasswordSignInModel> reviewPasswordSignIn() const;

private:
    AuthCoordinator* m_auth;
    const Clock* m_clock;
};
