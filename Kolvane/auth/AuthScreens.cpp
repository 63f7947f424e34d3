/*
 * Builds a fresh model for each request and hands it over to the caller, who owns it alone. The
 * coordinator and the clock are passed on as bare pointers and stay owned elsewhere.
 */
#include "auth/AuthScreens.h"

#include "auth/MagicLinkSentModel.h"
#include "auth/ReviewPasswordSignInModel.h"
#include "auth/SignInModel.h"

AuthScreens::AuthScreens(AuthCoordinator* auth, const Clock* clock)
    : m_auth(auth)
    , m_clock(clock) {}

std::unique_ptr<SignInModel> AuthScreens::signIn() const {
    return std::make_unique<SignInModel>(m_auth, *this);
}

// The clock must not be null: the model reads it in its constructor to set the resend time.
std::unique_ptr<MagicLinkSentModel> AuthScreens::magicLinkSent(QString email) const {
    return std::make_unique<MagicLinkSentModel>(m_auth, m_clock, std::move(email));
}

std::unique_ptr<EmailSignInModel>
AuthScreens::emailSignIn(EmailSignInModel::RouteSetter setRoute) const {
    return std::make_unique<EmailSignInModel>(m_auth, std::move(setRoute));
}

std::unique_ptr<ReviewPasswordSignInModel> AuthScreens::reviewPasswordSignIn() const {
    return std::make_unique<ReviewPasswordSignInModel>(m_auth);
}
